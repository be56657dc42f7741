#pragma once

#include "platform/Database.h"
#include "platform/SettingsStore.h"

// The connection the station uses, from settings application "Talvinorex", section "Database": "Driver"
// ("sqlite", the default, or "postgresql"), "Host", "Port", "Name" and "User". The SQLite files live in the
// data folder.
platform::DbConfig databaseConfig(const platform::SettingsStore& settings, const QString& dataFolder);
