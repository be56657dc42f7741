#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {
// QSettings treats "/" and "\" as group separators; a key is a flat name here.
QString flatKey(const QString& section, const QString& key)
{
    QString k = key.toLower();
    k.replace('/', QChar(0x2215));
    k.replace('\\', QChar(0x2216));
    return section.toLower() + '/' + k;
}
}

SettingsStore::SettingsStore(QString folder)
    : m_folder(folder.isEmpty()
                   ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Talvinorex"
                   : std::move(folder))
{
}

QString SettingsStore::fileOf(const QString& application) const
{
    return QDir(m_folder).filePath(application.toLower() + ".ini");
}

QString SettingsStore::get(const QString& application, const QString& section, const QString& key,
                           const QString& defaultValue) const
{
    QSettings s(fileOf(application), QSettings::IniFormat);
    return s.value(flatKey(section, key), defaultValue).toString();
}

void SettingsStore::save(const QString& application, const QString& section, const QString& key,
                         const QString& value)
{
    QDir().mkpath(m_folder);
    QSettings s(fileOf(application), QSettings::IniFormat);
    s.setValue(flatKey(section, key), value);
}

void SettingsStore::deleteKey(const QString& application, const QString& section, const QString& key)
{
    QSettings s(fileOf(application), QSettings::IniFormat);
    s.remove(flatKey(section, key));
}

void SettingsStore::deleteSection(const QString& application, const QString& section)
{
    QSettings s(fileOf(application), QSettings::IniFormat);
    s.remove(section.toLower());
}

void SettingsStore::deleteApplication(const QString& application)
{
    QFile::remove(fileOf(application));
}

}
