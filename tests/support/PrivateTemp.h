#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Points the system's temporary folder (TMPDIR), where a burn stages its copies, at a folder of the test's own while
// it lives, so tests running in parallel do not meet there.
class PrivateTemp {
public:
    explicit PrivateTemp(const QString& folder)
        : m_wasSet(qEnvironmentVariableIsSet("TMPDIR")), m_old(qgetenv("TMPDIR"))
    {
        QDir().mkpath(folder);
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~PrivateTemp()
    {
        if (m_wasSet)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }
    PrivateTemp(const PrivateTemp&) = delete;
    PrivateTemp& operator=(const PrivateTemp&) = delete;

private:
    bool m_wasSet;
    QByteArray m_old;
};
