#pragma once

#include "platform/DicomImage.h"

#include <QString>
#include <memory>

class DicomDirInterface;

namespace platform {

// A DICOMDIR of the general-purpose CD profile being built for a folder. Each file is added after it is written:
// the toolkit reads it back from the folder for its directory records. Values the records need and a file lacks
// (Patient ID, Study ID, Series Number, ...) are invented, so no image is left out for lacking them.
// Not thread-safe: one thread at a time.
class DicomDir {
public:
    DicomDir();
    ~DicomDir();
    DicomDir(const DicomDir&) = delete;
    DicomDir& operator=(const DicomDir&) = delete;

    // Starts an empty directory that write() saves as the folder's "DICOMDIR", replacing one that is there.
    DicomResult create(const QString& folder);
    // Adds a file of the folder by its file ID: its path below the folder, components separated by "/", each of
    // at most eight capitals, digits or "_".
    DicomResult add(const QString& fileId);
    int count() const { return m_count; }
    // Writes the directory of the files added so far.
    DicomResult write();

private:
    std::unique_ptr<DicomDirInterface> m_dir;
    // The toolkit's reasons for refusing a file, collected while files are added.
    struct Reasons;
    std::unique_ptr<Reasons> m_reasons;
    QString m_folder;
    int m_count = 0;
};

}
