#pragma once

#include "platform/SettingsStore.h"
#include "support/ScriptedPrompter.h"
#include "ui/AppContext.h"

#include <QTemporaryDir>
#include <memory>

// A workstation context of a test's own: private settings folder and data folder, scripted prompter, every
// window registered. No database: tests that need one add it (see DbFixture).
struct AppFixture {
    AppFixture();
    ~AppFixture();

    QTemporaryDir dir;
    platform::SettingsStore settings;
    ScriptedPrompter prompter;
    std::unique_ptr<AppContext> app;
};
