#pragma once

#include <QString>
#include <QVector>
#include <functional>

class QSettings;

namespace platform {

struct SettingsValue {
    QString application;
    QString section;
    QString key;
    QString value;
};

// Per-user station settings addressed by application, section and key. The store ignores letter case, so all
// three names are folded to lower case; each application is one INI file in the store's folder. A value reads back
// exactly as it was saved, and a value edited into the file by hand reads as it shows there.
class SettingsStore {
public:
    // An empty folder means the user's own configuration folder; tests pass a private one.
    explicit SettingsStore(QString folder = {});

    QString get(const QString& application, const QString& section, const QString& key,
                const QString& defaultValue = {}) const;
    // Each change returns "" when the file took it; else why not, naming the file. A change the file did not take
    // is not read back either, and a file that cannot be read is never written over.
    QString save(const QString& application, const QString& section, const QString& key, const QString& value);
    // Saves every value; "" when the files took them all, else each different failure on a line of its own.
    QString saveAll(const QVector<SettingsValue>& values);
    QString deleteKey(const QString& application, const QString& section, const QString& key);
    QString deleteSection(const QString& application, const QString& section);
    QString deleteApplication(const QString& application);

    // "" when the application's file is missing or readable; else why it cannot be read, naming it. Its values
    // then read as their defaults.
    QString readProblem(const QString& application) const;
    QString fileOf(const QString& application) const;
    QString folder() const { return m_folder; }

private:
    QString change(const QString& application, const std::function<void(QSettings&)>& apply,
                   const std::function<void(QSettings&)>& undo);
    QString deleteGroupOrKey(const QString& application, const QString& name);
    QString notStored(const QString& file) const;
    QString m_folder;
};

}
