/*
 * Turns the database section of the settings into a connection choice; any problem fills the error
 * and returns early, with the config left as far as it was filled.
 */
#include "core/ops/DatabaseSettings.h"

#include <QDir>

namespace {
const QString kApplication = QStringLiteral("Talvinorex");
const QString kSection = QStringLiteral("Database");
}

DatabaseChoice databaseConfig(const platform::SettingsStore& settings, const QString& dataFolder)
{
    DatabaseChoice choice;
    // A settings file that cannot be read is reported as it is, before any key is looked at.
    if (const QString problem = settings.readProblem(kApplication); !problem.isEmpty()) {
        choice.error = problem;
        return choice;
    }
    // Each refusal names the settings file, the key and the offending value.
    const auto refuse = [&](const QString& key, const QString& value, const QString& allowed) {
        choice.error = QStringLiteral("The settings file %1 has %2=\"%3\" in section [database]; %4.")
                           .arg(settings.fileOf(kApplication), key, value, allowed);
        return choice;
    };
    platform::DbConfig& config = choice.config;
    const QString driver = settings.get(kApplication, kSection, "Driver").trimmed();
    // The driver is trimmed and compared case-insensitively, so " PostgreSQL " is accepted.
    if (driver.compare("postgresql", Qt::CaseInsensitive) == 0) {
        config.kind = platform::DbConfig::Kind::Postgres;
        config.host = settings.get(kApplication, kSection, "Host", "localhost");
        const QString port = settings.get(kApplication, kSection, "Port", "5432");
        bool isNumber = false;
        // " 5432 " is accepted; "0", "70000" and "abc" are refused.
        config.port = port.trimmed().toInt(&isNumber);
        if (!isNumber || config.port < 1 || config.port > 65535)
            return refuse("port", port, "it must be a port number from 1 to 65535");
        config.database = settings.get(kApplication, kSection, "Name", "talvinorex");
        config.user = settings.get(kApplication, kSection, "User");
    } else if (driver.isEmpty() || driver.compare("sqlite", Qt::CaseInsensitive) == 0) {
        config.folder = QDir(dataFolder).filePath("db");
    } else {
        return refuse("driver", driver, "it must be \"sqlite\" or \"postgresql\"");
    }
    return choice;
}
