#pragma once

#include <QString>
#include <vector>

namespace platform {

// How copying a file under a new name ended.
struct CopyOutcome {
    enum class Kind { Copied, TargetExists, Failed } kind = Kind::Copied;
    // With Failed: why, and the path it concerns.
    QString error;
};

// Copies source to target, which must not exist yet. The copy appears under its name only once it is complete and
// its data is on the disk (its folder's entry is the caller's to flush, once for many copies, see DurableFiles),
// so an interrupted or failed copy never leaves a partial file behind, and an existing target is never replaced
// (TargetExists). On Linux the kernel copies into an unnamed file that is then linked into place; elsewhere, or
// where the file system cannot hold unnamed files (many network shares), a hidden temporary name is renamed.
CopyOutcome copyToNewFile(const QString& source, const QString& target);
// The portable way of the same: a hidden temporary name in the target's folder, renamed once complete.
CopyOutcome copyThroughTemporaryName(const QString& source, const QString& target);

struct NewFile {
    QString source;
    QString name;  // a plain file name in the folder
};

// A folder that takes many copies, each as copyToNewFile makes it: the folder is looked up once rather than for
// every file, and the copies are linked into it by their descriptors where the system allows.
class NewFilesFolder {
public:
    enum class Way { Best, TemporaryName };
    // Scratch: a working folder the program removes once it has read it (a disc's staging). Its copies are whole
    // under their names as ever but never waited on to reach the disk: they are read back from memory.
    enum class Keeping { OnDisk, Scratch };
    explicit NewFilesFolder(const QString& path, Way way = Way::Best, Keeping keeping = Keeping::OnDisk);
    ~NewFilesFolder();
    NewFilesFolder(const NewFilesFolder&) = delete;
    NewFilesFolder& operator=(const NewFilesFolder&) = delete;

    // Copies source into the folder under name, a plain file name.
    CopyOutcome copyIn(const QString& source, const QString& name);
    // Copies the files in order, as one copyIn each, and stops after the first that is not copied (it failed, or
    // its name is taken): one outcome per file tried. The batch's data goes to the disk together, so the disk's
    // journal is written once for it rather than once per file; each copy still takes its name only after its data
    // is there. A batch holds a descriptor per file until it is named: a few hundred files, not thousands.
    std::vector<CopyOutcome> copyIn(const std::vector<NewFile>& files);

private:
    QString m_path;
    int m_fd = -1;                  // the open folder (Linux); -1 takes the portable way
    Keeping m_keeping = Keeping::OnDisk;
    bool m_linkByDescriptor = true; // false once the system refused it: linked through /proc from then on
};

}
