#pragma once

#include "platform/DicomImage.h"

#include <QString>
#include <QStringList>
#include <memory>

class DicomDirInterface;

namespace platform {

// A DICOMDIR of the general-purpose CD profile being built for a folder. Each file is added after it is written:
// the toolkit reads it back from the folder for its directory records. Values the records need and a file lacks
// (Patient ID, Study ID, Series Number, ...) are invented, so no image is left out for lacking them. The directory
// is made under a hidden partial name and takes the name "DICOMDIR" only once it is on the disk and reads back
// whole; a directory that is never written leaves nothing behind.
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
    int count() const { return int(m_fileIds.size()); }
    // Writes the directory of the files added so far, then reads it back: it must list every one of them.
    DicomResult write();

    // True for the hidden names a directory is made under, and the toolkit's own temporary file beside them.
    static bool isPartialName(const QString& fileName);

private:
    std::unique_ptr<DicomDirInterface> m_dir;
    // The toolkit's reasons for refusing a file, collected while files are added.
    struct Reasons;
    std::unique_ptr<Reasons> m_reasons;
    // Removes the partial directory and the toolkit's temporary file beside it, once the toolkit is done with them.
    void discard();

    QString m_folder;
    QString m_partial;
    QStringList m_fileIds;
};

}
