#pragma once

#include "core/Globals.h"
#include "core/Windows.h"
#include "core/clsUser.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {
class Database;
class Prompter;
class SettingsStore;
}
class clsCurrentUser;

// Everything a window reaches beyond itself: settings store, prompter, the windows, the signed-in user and the
// one database connection. The program builds one at start-up; tests build their own from their own parts.
class AppContext {
public:
    AppContext(platform::SettingsStore& settings, platform::Prompter& prompter, QString dataFolder);
    ~AppContext();

    platform::SettingsStore& settings;
    platform::Prompter& prompter;
    // The per-user folder the program writes to (the "program folder" of files it writes).
    const QString dataFolder;

    Globals g;
    clsUser gUser;
    std::unique_ptr<clsCurrentUser> gCurrentUser;
    Windows windows;

    // The capture devices present, asked afresh at each call; tests hand in their own list for cards they lack.
    std::function<QStringList()> captureDeviceNames;
    // The running number of the still-capture window's files: kept for the whole program run, across the window's
    // closing and reopening.
    short stillCaptureCounter = 0;

    // The sign-in component's open connection.
    platform::Database& db();
};

// The folder of the program's read-only data (schema, report template), beside the executable.
QString programDataFolder();
