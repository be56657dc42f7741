#pragma once

#include "images/ops/ImageListFile.h"

#include <QString>
#include <vector>

namespace platform {
class Database;
}

// The files stored for a study (its tblFile rows) as "Saved" rows of the image list.
struct StoredFiles {
    QString error;
    std::vector<ImageListRow> rows;
};

// A file whose name gives no known Type ("IM000001" from a disc) gets the one its content shows. The station's
// root and override switch resolve the stored paths (see storedFilePath).
StoredFiles LoadStoredFiles(platform::Database& db, const QString& transNo, const QString& stationRoot,
                            const QString& overrideSwitch);

// The Study Time (DICOM form) of the first stored image of the study that can be read and has one; "" when none
// has. The station's root and override switch resolve the stored paths (see storedFilePath).
QString StoredStudyTime(platform::Database& db, const QString& transNo, const QString& stationRoot,
                        const QString& overrideSwitch);
