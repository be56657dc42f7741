#pragma once

#include <QString>

// Makes a folder read-only for the life of the object: no entry in it can be made, renamed or removed. Its mode
// does not stop the superuser, whom the tests run as, so the folder is then also marked immutable.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // "" when the folder is read-only; else why it could not be made so.
    QString error() const { return m_error; }

private:
    void setImmutable(bool on);

    QString m_path;
    QString m_error;
    bool m_immutable = false;
};
