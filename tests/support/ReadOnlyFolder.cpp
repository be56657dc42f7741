/*
 * Drops a folder's mode to read and search for owner and group, and, when the folder still reports
 * itself writable (as it does for the superuser), sets the file system's immutable flag on it
 * through ioctl. The destructor clears that flag first and then gives the owner write access back.
 * Failures are kept as text in m_error, never thrown.
 */
#include "support/ReadOnlyFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

ReadOnlyFolder::ReadOnlyFolder(const QString& path) : m_path(path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    // Still writable after the write bits were dropped means the mode alone does not bind this
    // process, so the immutable flag is tried.
    if (QFileInfo(path).isWritable())
        setImmutable(true);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // The flag is cleared first because the mode change below is refused while the folder is still
    // marked immutable.
    if (m_immutable)
        setImmutable(false);
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void ReadOnlyFolder::setImmutable(bool on)
{
    // O_DIRECTORY makes the open fail when the path is not a folder.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    int flags = 0;
    // The flags are read, changed and written back, so only FS_IMMUTABLE_FL changes. m_immutable
    // is set only on success, so the destructor clears only a mark this object set.
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0)
            m_immutable = on;
        else
            m_error = QStringLiteral("the immutable mark was refused: ") + QString::fromLocal8Bit(std::strerror(errno));
    } else {
        m_error = QStringLiteral("the folder's marks cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    ::close(fd);
}
