#pragma once

#include <QString>

namespace platform {

// Per-user station settings addressed by application, section and key. The store ignores letter case, so all
// three names are folded to lower case; each application is one INI file in the store's folder. A value reads back
// exactly as it was saved, and a value edited into the file by hand reads as it shows there.
class SettingsStore {
public:
    // An empty folder means the user's own configuration folder; tests pass a private one.
    explicit SettingsStore(QString folder = {});

    QString get(const QString& application, const QString& section, const QString& key,
                const QString& defaultValue = {}) const;
    void save(const QString& application, const QString& section, const QString& key, const QString& value);
    void deleteKey(const QString& application, const QString& section, const QString& key);
    void deleteSection(const QString& application, const QString& section);
    void deleteApplication(const QString& application);

    QString folder() const { return m_folder; }

private:
    QString fileOf(const QString& application) const;
    QString m_folder;
};

}
