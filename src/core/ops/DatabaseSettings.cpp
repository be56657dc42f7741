#include "core/ops/DatabaseSettings.h"

#include <QDir>

platform::DbConfig databaseConfig(const platform::SettingsStore& settings, const QString& dataFolder)
{
    const QString app = QStringLiteral("Talvinorex");
    const QString section = QStringLiteral("Database");
    platform::DbConfig config;
    if (settings.get(app, section, "Driver").trimmed().compare("postgresql", Qt::CaseInsensitive) == 0) {
        config.kind = platform::DbConfig::Kind::Postgres;
        config.host = settings.get(app, section, "Host", "localhost");
        config.port = settings.get(app, section, "Port", "5432").toInt();
        config.database = settings.get(app, section, "Name", "talvinorex");
        config.user = settings.get(app, section, "User");
    } else {
        config.folder = QDir(dataFolder).filePath("db");
    }
    return config;
}
