#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of its own (tmpfs) that a test fills, for what the program does when the disk is full.
// Mounting needs the superuser's right to mount, which the tests and CI have; where it is missing, error() says so
// and the test skips.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // "" when mounted; else why not.
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }
    // Takes all free space but this many bytes (rounded down to whole pages) with a file of its own; "" or why not.
    QString leaveFree(qint64 bytes);
    // Gives the space back.
    void emptyFiller();

private:
    QTemporaryDir m_dir;
    QString m_error;
    bool m_mounted = false;
};
