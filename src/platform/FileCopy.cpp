#include "platform/FileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>
#include <optional>
#include <system_error>

#ifdef __linux__
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

}

CopyOutcome copyThroughTemporaryName(const QString& source, const QString& target)
{
    namespace fs = std::filesystem;
    const fs::path from = QFile::encodeName(source).toStdString();
    const QString folder = QFileInfo(target).path();
    std::error_code error;
    if (fs::exists(fs::symlink_status(QFile::encodeName(target).toStdString(), error)))
        return {CopyOutcome::Kind::TargetExists, {}};
    QString temporary;
    for (int attempt = 0;; ++attempt) {
        // Not built from the file's name, which may already be as long as a name can be.
        temporary = QStringLiteral("%1/.save-%2.part")
                        .arg(folder)
                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // Never replaces an existing file: a name taken by another copy draws a new one.
        if (fs::copy_file(from, QFile::encodeName(temporary).toStdString(), fs::copy_options::none, error))
            break;
        if (error == std::errc::file_exists && attempt < 8)
            continue;
        if (error != std::errc::file_exists)
            QFile::remove(temporary);
        std::error_code ignored;
        return failed(error, fs::exists(from, ignored) ? folder : source);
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
