#include "platform/FileCopy.h"

#include "platform/DurableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

namespace {

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

CopyOutcome failed(const std::error_code& error, const QString& path)
{
    return {CopyOutcome::Kind::Failed, QString::fromLocal8Bit(error.message().c_str()) + ": " + path};
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A complete copy, neither flushed nor named yet.
struct Unnamed {
    Descriptor file;
    QString source;
    QString target;
    QString temporary;  // the portable way's hidden name; empty for an unnamed file (Linux)

    Unnamed() = default;
    Unnamed(Unnamed&&) = default;
    Unnamed& operator=(Unnamed&&) = default;
    // One never named leaves nothing behind.
    ~Unnamed()
    {
        if (!temporary.isEmpty())
            QFile::remove(temporary);
    }
};

// Copies what is left of in into out by reads and writes. The reason of a failed write is the system's own (a full
// disk says so).
CopyOutcome copyByWrites(int in, int out, const QString& source, const QString& target)
{
    std::vector<char> chunk(1 << 20);
    for (;;) {
        const ssize_t read = ::read(in, chunk.data(), chunk.size());
        if (read < 0)
            return failed(lastError(), source);
        if (read == 0)
            return {};
        // A short write is tried again for the rest, so a failure comes with its reason.
        for (ssize_t written = 0; written < read;) {
            const ssize_t n = ::write(out, chunk.data() + written, size_t(read - written));
            if (n < 0)
                return failed(lastError(), target);
            written += n;
        }
    }
}

// The portable way: writes the copy under a hidden temporary name beside the target.
CopyOutcome writeThroughTemporaryName(const QString& source, const QString& target, Unnamed& copy)
{
    const QString folder = QFileInfo(target).path();
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(QFile::encodeName(target).toStdString(), error)))
        return {CopyOutcome::Kind::TargetExists, {}};
    const Descriptor in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat status { };
    if (in.get() < 0 || ::fstat(in.get(), &status) != 0)
        return failed(lastError(), source);
    for (int attempt = 0;; ++attempt) {
        // Not built from the file's name, which may already be as long as a name can be.
        const QString temporary = QStringLiteral("%1/.save-%2.part")
                                      .arg(folder)
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // Never replaces an existing file: a name taken by another copy draws a new one.
        copy.file = Descriptor(::open(QFile::encodeName(temporary).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 0777));
        if (copy.file.get() >= 0) {
            copy.temporary = temporary;
            break;
        }
        if (errno != EEXIST || attempt >= 8)
            return failed(lastError(), folder);
    }
    copy.source = source;
    copy.target = target;
    return copyByWrites(in.get(), copy.file.get(), source, target);
}

#ifdef __linux__

// Links the complete unnamed file under its name. Its descriptor serves directly where the system allows that
// without special rights (Linux 6.10 and later); else its own name in /proc does, which linkat follows.
int linkUnnamed(int file, int folder, const char* name, bool& byDescriptor)
{
    if (byDescriptor) {
        if (::linkat(file, "", folder, name, AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM)
            return -1;
        byDescriptor = false;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file);
    return ::linkat(AT_FDCWD, self.constData(), folder, name, AT_SYMLINK_FOLLOW);
}

// Names the flushed unnamed copy. Where this process can link an unnamed file neither way (no /proc on an older
// system), linkable turns false and the copy is made again the portable way.
CopyOutcome nameUnnamed(int folder, const Unnamed& copy, bool& byDescriptor, bool& linkable)
{
    if (linkable) {
        const QByteArray name = QFile::encodeName(QFileInfo(copy.target).fileName());
        // linkat never replaces a file.
        if (linkUnnamed(copy.file.get(), folder, name.constData(), byDescriptor) == 0)
            return {};
        if (errno == EEXIST)
            return {CopyOutcome::Kind::TargetExists, {}};
        if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0)
            return failed(lastError(), copy.target);
        linkable = false;
    }
    return copyThroughTemporaryName(copy.source, copy.target);
}

// Linux: the kernel copies into an unnamed file of the target's folder. Nothing when the folder cannot hold an
// unnamed file, so the caller takes the portable way.
std::optional<CopyOutcome> writeUnnamed(int folder, const QString& folderPath, const QString& source,
    const QString& target, Unnamed& copy)
{
    const Descriptor in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat status { };
    if (in.get() < 0 || ::fstat(in.get(), &status) != 0)
        return failed(lastError(), source);
    copy.file = Descriptor(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, status.st_mode & 0777));
    if (copy.file.get() < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return std::nullopt;
        return failed(lastError(), folderPath);
    }
    copy.source = source;
    copy.target = target;
    for (off_t left = status.st_size; left > 0;) {
        const ssize_t copied = ::copy_file_range(in.get(), nullptr, copy.file.get(), nullptr, size_t(left), 0);
        if (copied < 0) {
            if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP)
                return std::nullopt;
            return failed(lastError(), target);
        }
        if (copied == 0)
            break;
        left -= copied;
    }
    return CopyOutcome {};
}

#endif

// True when one flush of the file's whole file system puts it on the disk: a local disk's journalling file system,
// where each file's own flush would cost the disk a cache flush of its own. A network share's server writes a file
// to its disk only when that file is flushed.
bool flushedWithItsFileSystem(int fd)
{
#ifdef __linux__
    constexpr unsigned long kExt = 0xEF53, kXfs = 0x58465342, kBtrfs = 0x9123683E;
    struct statfs system { };
    if (::fstatfs(fd, &system) != 0)
        return false;
    const auto type = static_cast<unsigned long>(system.f_type);
    return type == kExt || type == kXfs || type == kBtrfs;
#else
    Q_UNUSED(fd);
    return false;
#endif
}

// Puts the copies' data on the disk: every write is started before any is waited for, so the disk takes them
// together, and several on a local disk are flushed with their file system at once (which reports a write of any
// of them that failed since the first was opened). The failure, if any, and the copies (in order) whose data is
// there.
std::optional<CopyOutcome> flushAll(const std::vector<Unnamed>& copies, size_t* flushed)
{
    for (const Unnamed& copy : copies)
        startFlush(copy.file.get());
#ifdef __linux__
    if (copies.size() > 1 && flushedWithItsFileSystem(copies.front().file.get())) {
        *flushed = 0;
        if (::syncfs(copies.front().file.get()) != 0)
            return failed(lastError(), copies.front().target);
        *flushed = copies.size();
        return std::nullopt;
    }
#endif
    for (*flushed = 0; *flushed < copies.size(); ++*flushed) {
        const Unnamed& copy = copies[*flushed];
        if (::fdatasync(copy.file.get()) != 0)
            return failed(lastError(), copy.target);
    }
    return std::nullopt;
}

}

CopyOutcome copyThroughTemporaryName(const QString& source, const QString& target)
{
    const QFileInfo info(target);
    return NewFilesFolder(info.path(), NewFilesFolder::Way::TemporaryName).copyIn(source, info.fileName());
}

CopyOutcome copyToNewFile(const QString& source, const QString& target)
{
    const QFileInfo info(target);
    return NewFilesFolder(info.path()).copyIn(source, info.fileName());
}

NewFilesFolder::NewFilesFolder(const QString& path, Way way, Keeping keeping) : m_path(path), m_keeping(keeping)
{
#ifdef __linux__
    // A folder that cannot be opened here takes the portable way, which says why.
    if (way == Way::Best)
        m_fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    Q_UNUSED(way);
#endif
}

NewFilesFolder::~NewFilesFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

CopyOutcome NewFilesFolder::copyIn(const QString& source, const QString& name)
{
    return copyIn(std::vector<NewFile> {{source, name}}).front();
}

std::vector<CopyOutcome> NewFilesFolder::copyIn(const std::vector<NewFile>& files)
{
    // Each file is written unnamed, up to one that fails or whose name is taken.
    std::vector<CopyOutcome> outcomes;
    std::vector<Unnamed> copies;
    std::vector<size_t> copyOf;  // the file of each copy
    for (const NewFile& file : files) {
        const QString target = m_path + '/' + file.name;
        Unnamed copy;
        std::optional<CopyOutcome> written;
#ifdef __linux__
        if (m_fd >= 0)
            written = writeUnnamed(m_fd, m_path, file.source, target, copy);
#endif
        if (!written)
            written = writeThroughTemporaryName(file.source, target, copy);
        outcomes.push_back(*written);
        if (written->kind != CopyOutcome::Kind::Copied)
            break;
        copyOf.push_back(outcomes.size() - 1);
        copies.push_back(std::move(copy));
    }

    // The copies are on the disk before they take their names (and before the rows that record them).
    // A scratch folder's copies are named at once.
    size_t flushed = copies.size();
    bool linkable = true;
    const std::optional<CopyOutcome> flushFailure =
        m_keeping == Keeping::OnDisk ? flushAll(copies, &flushed) : std::nullopt;
    for (size_t i = 0; i < copies.size(); ++i) {
        Unnamed& copy = copies[i];
        CopyOutcome& outcome = outcomes[copyOf[i]];
        if (i == flushed) {
            outcome = *flushFailure;
        } else if (copy.temporary.isEmpty()) {
#ifdef __linux__
            outcome = nameUnnamed(m_fd, copy, m_linkByDescriptor, linkable);
#endif
        } else if (QFile temporary(copy.temporary); temporary.rename(copy.target)) {
            copy.temporary.clear();
        } else {
            outcome = QFileInfo::exists(copy.target)
                ? CopyOutcome {CopyOutcome::Kind::TargetExists, {}}
                : CopyOutcome {CopyOutcome::Kind::Failed, temporary.errorString() + ": " + copy.target};
        }
        // The files after one not copied are neither named nor reported.
        if (outcome.kind != CopyOutcome::Kind::Copied) {
            outcomes.resize(copyOf[i] + 1);
            break;
        }
    }
    if (!linkable) {
        ::close(m_fd);
        m_fd = -1;
    }
    return outcomes;
}

}
