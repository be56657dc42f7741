#pragma once

#include "platform/Database.h"
#include "platform/SettingsStore.h"

// The connection the station uses, from settings application "Talvinorex", section "Database": "Driver"
// ("sqlite", the default, or "postgresql"), "Host", "Port", "Name" and "User". The SQLite files live in the
// data folder.
struct DatabaseChoice {
    platform::DbConfig config;
    // Why the settings cannot be used, naming the file, the key and the value; a station is never moved onto
    // another database than the one its settings name.
    QString error;
};
DatabaseChoice databaseConfig(const platform::SettingsStore& settings, const QString& dataFolder);
