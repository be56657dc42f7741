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

StoredFiles LoadStoredFiles(platform::Database& db, const QString& transNo);
