#include "platform/FileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>
#include <optional>
#include <system_error>

#include <cerrno>
#include <cstring>
#include <unistd.h>

#ifdef __linux__
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace platform {

namespace {

QString describe(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message().c_str());
}

CopyOutcome failed(const std::error_code& error, const QString& path)
{
    return {CopyOutcome::Kind::Failed, describe(error) + ": " + path};
}

// Copies the source into a new file at temporary, which must not exist yet. The reason of a failed write is the
// system's own (a full disk says so), which a stream copy would turn into a bare input/output error.
CopyOutcome copyIntoNewFile(const QString& source, const QString& temporary, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {CopyOutcome::Kind::Failed, in.errorString() + ": " + source};
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        const bool taken = out.error() == QFileDevice::OpenError && QFileInfo::exists(temporary);
        return {taken ? CopyOutcome::Kind::TargetExists : CopyOutcome::Kind::Failed,
            out.errorString() + ": " + QFileInfo(target).path()};
    }
    auto abandon = [&out](const QString& why, const QString& path) {
        out.remove();
        return CopyOutcome {CopyOutcome::Kind::Failed, why + ": " + path};
    };
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(chunk.data(), chunk.size());
        if (read < 0)
            return abandon(in.errorString(), source);
        if (read == 0)
            break;
        // A short write is tried again for the rest, so a failure comes with its reason.
        for (qint64 written = 0; written < read;) {
            const qint64 n = out.write(chunk.constData() + written, read - written);
            if (n <= 0)
                return abandon(out.errorString(), target);
            written += n;
        }
    }
    out.setPermissions(in.permissions());
    // The copy is on the disk before it takes its name (and before the row that records it).
    if (::fsync(out.handle()) != 0)
        return abandon(QString::fromLocal8Bit(std::strerror(errno)), target);
    return {};
}

}

CopyOutcome copyThroughTemporaryName(const QString& source, const QString& target)
{
    const QString folder = QFileInfo(target).path();
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(QFile::encodeName(target).toStdString(), error)))
        return {CopyOutcome::Kind::TargetExists, {}};
    QString temporary;
    for (int attempt = 0;; ++attempt) {
        // Not built from the file's name, which may already be as long as a name can be.
        temporary = QStringLiteral("%1/.save-%2.part")
                        .arg(folder)
                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // Never replaces an existing file: a name taken by another copy draws a new one.
        const CopyOutcome copied = copyIntoNewFile(source, temporary, target);
        if (copied.kind == CopyOutcome::Kind::Copied)
            break;
        if (copied.kind == CopyOutcome::Kind::TargetExists && attempt < 8)
            continue;
        return {CopyOutcome::Kind::Failed, copied.error};
    }
    QFile copy(temporary);
    if (!copy.rename(target)) {
        const QString description = copy.errorString();
        copy.remove();
        if (QFileInfo::exists(target))
            return {CopyOutcome::Kind::TargetExists, {}};
        return {CopyOutcome::Kind::Failed, description + ": " + target};
    }
    return {};
}

namespace {

#ifdef __linux__

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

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

// Linux: the kernel copies into an unnamed file of the target's folder, which is linked under its name when
// complete. Nothing when the folder cannot hold an unnamed file, so the caller takes the portable way.
std::optional<CopyOutcome> copyThroughUnnamedFile(
    int folder, const QString& folderPath, const QString& source, const QString& name, bool& linkByDescriptor)
{
    const QByteArray to = QFile::encodeName(name);
    auto target = [&] { return folderPath + '/' + name; };
    Descriptor in;
    in.fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0)
        return failed(lastError(), source);
    struct stat status { };
    if (::fstat(in.fd, &status) != 0)
        return failed(lastError(), source);
    Descriptor out;
    out.fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, status.st_mode & 0777);
    if (out.fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return std::nullopt;
        return failed(lastError(), folderPath);
    }
    for (off_t left = status.st_size; left > 0;) {
        const ssize_t copied = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, size_t(left), 0);
        if (copied < 0) {
            if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP)
                return std::nullopt;
            return failed(lastError(), target());
        }
        if (copied == 0)
            break;
        left -= copied;
    }
    // The copy is on the disk before it takes its name (and before the row that records it).
    if (::fdatasync(out.fd) != 0)
        return failed(lastError(), target());
    // linkat never replaces a file.
    if (linkUnnamed(out.fd, folder, to.constData(), linkByDescriptor) != 0) {
        if (errno == EEXIST)
            return CopyOutcome {CopyOutcome::Kind::TargetExists, {}};
        if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
            return std::nullopt;
        return failed(lastError(), target());
    }
    return CopyOutcome {};
}

#endif

}

CopyOutcome copyToNewFile(const QString& source, const QString& target)
{
    const QFileInfo info(target);
    return NewFilesFolder(info.path()).copyIn(source, info.fileName());
}

NewFilesFolder::NewFilesFolder(const QString& path) : m_path(path)
{
#ifdef __linux__
    // A folder that cannot be opened here takes the portable way, which says why.
    m_fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
}

NewFilesFolder::~NewFilesFolder()
{
#ifdef __linux__
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

CopyOutcome NewFilesFolder::copyIn(const QString& source, const QString& name)
{
#ifdef __linux__
    if (m_fd >= 0) {
        if (std::optional<CopyOutcome> outcome = copyThroughUnnamedFile(m_fd, m_path, source, name, m_linkByDescriptor))
            return *outcome;
    }
#endif
    return copyThroughTemporaryName(source, m_path + '/' + name);
}

}
