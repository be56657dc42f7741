/*
 * Mounts a size-limited tmpfs over a QTemporaryDir's path in the constructor and detaches it in
 * the destructor. leaveFree fills it with one preallocated file so that only a chosen number of
 * bytes stays free, and emptyFiller removes that file. Failures come back as text.
 */
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const char* const kFiller = "filler";

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

}

SmallDisk::SmallDisk(qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        m_error = QStringLiteral("cannot mount a small file system (tmpfs) on %1: %2 (it takes the right to mount, "
                                 "which the superuser has outside a restricted container)")
                      .arg(m_dir.path(), systemError());
        return;
    }
    // This is set only after a successful mount, so the destructor unmounts only what this object
    // mounted.
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

QString SmallDisk::leaveFree(qint64 bytes)
{
    // The old filler is removed first, so the free space measured below includes it.
    emptyFiller();
    const qint64 page = 4096;
    // Rounding down to whole 4096-byte pages. For example, 1,000,000 bytes available with 100,000
    // to keep gives 900,000 / 4096 = 219 pages, or 897,024 bytes, which leaves 102,976 bytes free.
    const qint64 take = (QStorageInfo(m_dir.path()).bytesAvailable() - bytes) / page * page;
    if (take <= 0)
        return QStringLiteral("only %1 bytes are free, not more than %2")
            .arg(QStorageInfo(m_dir.path()).bytesAvailable())
            .arg(bytes);
    const int fd = ::open(QFile::encodeName(QDir(m_dir.path()).filePath(kFiller)).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError();
    // posix_fallocate returns its error number instead of setting errno, so that number is what
    // gets turned into text.
    const int failed = ::posix_fallocate(fd, 0, take);
    ::close(fd);
    return failed == 0 ? QString() : QString::fromLocal8Bit(std::strerror(failed));
}

void SmallDisk::emptyFiller()
{
    QFile::remove(QDir(m_dir.path()).filePath(kFiller));
}
