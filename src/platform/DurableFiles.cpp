/*
 * Helpers that make writes survive a power cut: fsync of a file or folder, background writeback
 * that starts flushes early, rename after flush, and hidden partial names. removeStalePartials()
 * uses programStarted() as its cut-off so partial files left by an earlier run are removed, while
 * newer ones, such as another process's copy in progress, stay.
 */
#include "platform/DurableFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Set while the namespace's statics are initialized, before main runs, so it stands for the
// program's start.
const QDateTime g_started = QDateTime::currentDateTime();

QString flushPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("Cannot write %1 to the disk: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    const int flushed = ::fsync(fd);
    // errno is kept before close(), which may change it.
    const int error = errno;
    ::close(fd);
    if (flushed != 0)
        return QStringLiteral("Cannot write %1 to the disk: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    return {};
}

}

QString flushFile(const QString& path)
{
    return flushPath(path, O_RDONLY);
}

QString flushFolder(const QString& path)
{
    return flushPath(path, O_RDONLY | O_DIRECTORY);
}

void startFlush(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    startFlush(fd);
    ::close(fd);
}

void startFlush(int fd)
{
#ifdef __linux__
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(fd);
#endif
}

QString renameDurably(const QString& temporary, const QString& target)
{
    // The data goes to the disk before the rename, so the target name never shows a file whose
    // data is missing; the folder flush then makes the new name itself durable.
    if (const QString error = flushFile(temporary); !error.isEmpty())
        return error;
    if (const QString error = renameFlushed(temporary, target); !error.isEmpty())
        return error;
    return flushFolder(QFileInfo(target).path());
}

QString renameFlushed(const QString& temporary, const QString& target)
{
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
        return QStringLiteral("Cannot name %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

WritebackAhead::WritebackAhead(const QString& path) : m_path(QFile::encodeName(path))
{
}

WritebackAhead::~WritebackAhead()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WritebackAhead::written(qint64 bytes)
{
    // Enough to keep the disk busy, few enough calls not to matter.
    constexpr qint64 kChunk = 2 << 20;
    m_unsent += bytes;
    if (m_unsent < kChunk)
        return;
    m_unsent = 0;
    // The file is there once something has been written to it; a failure here only leaves the work to the flush.
    if (m_fd < 0)
        m_fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd >= 0)
        startFlush(m_fd);
}

QString partialNameFor(const QString& target)
{
    const QFileInfo info(target);
    return info.dir().filePath(
        QStringLiteral(".%1.%2.part").arg(info.fileName()).arg(QRandomGenerator::global()->generate64(), 0, 16));
}

QDateTime programStarted()
{
    return g_started;
}

bool otherProcessRunning(qint64 pid)
{
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
    // Signal 0 only checks the process: EPERM means it exists but belongs to another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

int removeStalePartials(const QString& folder, const QDateTime& before)
{
    int removed = 0;
    const QFileInfoList partials =
        QDir(folder).entryInfoList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : partials) {
        // A name from partialNameFor, such as ".a.jpg.1f.part", has at least three dots; ".x.part"
        // has two and stays.
        const bool ours = file.fileName().startsWith(QLatin1String(".save-")) || file.fileName().count('.') >= 3;
        if (ours && file.lastModified() < before && QFile::remove(file.filePath()))
            ++removed;
    }
    return removed;
}

}
