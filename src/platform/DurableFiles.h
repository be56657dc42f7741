#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What the program reports saved must be on disk after a power cut, and a crash must leave no partial file under
// a final name. Any thread.
namespace platform {

// Writes the file's data to the disk; "" or why not, naming it.
QString flushFile(const QString& path);
// Writes the folder's entries (a file just named or renamed in it) to the disk; "" or why not, naming it.
QString flushFolder(const QString& path);
// Starts writing the file's data to the disk without waiting for it: files started together reach the disk together,
// so the flushFile of each then waits for one journal write rather than one per file. Nothing where the system has
// no such call (flushFile still flushes).
void startFlush(const QString& path);
// The same for a file already open.
void startFlush(int fd);
// Renames a complete file into place within one folder, both flushed first; "" or why not.
QString renameDurably(const QString& temporary, const QString& target);
// Renames a complete file whose data is already on the disk into place within one folder; the folder is the
// caller's to flush, once for many files. "" or why not.
QString renameFlushed(const QString& temporary, const QString& target);

// Sends a file that is still being written to the disk in the background, a few megabytes at a time, so that the
// flush that makes it durable once it is complete has little left to wait for. Told of the bytes as they are
// written, from one thread at a time.
class WritebackAhead {
public:
    explicit WritebackAhead(const QString& path);
    ~WritebackAhead();
    WritebackAhead(const WritebackAhead&) = delete;
    WritebackAhead& operator=(const WritebackAhead&) = delete;
    void written(qint64 bytes);

private:
    QByteArray m_path;
    int m_fd = -1;
    qint64 m_unsent = 0;
};

// A hidden name beside target for writing it: ".<name>.<random>.part". A crash leaves only such a name behind.
QString partialNameFor(const QString& target);
// When this program started: partial files written before it are left by a run that ended.
QDateTime programStarted();
// Whether another process of that id still runs (one of another user counts as running); false for this one.
bool otherProcessRunning(qint64 pid);
// Removes the program's own partial files (".save-*.part" and ".*.*.part") in the folder that were last written
// before the given time (so another station's copy in progress stays); the number removed.
int removeStalePartials(const QString& folder, const QDateTime& before);

}
