#pragma once

#include "support/AppFixture.h"
#include "support/DbFixture.h"

#include <QHash>
#include <functional>

class QDialog;

// A workstation signed in on a test database of its own (SQLite or PostgreSQL): the context of AppFixture, whose
// sign-in component lends a second connection to the DbFixture's database, with employee 1001 signed in.
// Modal dialogs are answered by their object name through `answers`; a dialog without an answer is cancelled.
class SignedInFixture : public DbFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    AppContext& app() { return *m_fx.app; }
    ScriptedPrompter& prompter() { return m_fx.prompter; }
    platform::SettingsStore& settings() { return m_fx.settings; }

    QHash<QString, std::function<int(QDialog&)>> answers;
    // The object names of the modal dialogs shown, in order.
    QStringList modalShown;

    static constexpr const char* kEmployee = "1001";

    // Gives the station what a capture needs: a temporary folder of the test's own (returned) and an image server
    // location.
    QString useCaptureFolders();

private:
    AppFixture m_fx;
};
