#pragma once

#include <QString>

class AppContext;
class QLineEdit;
namespace platform {
class Prompter;
}

// The procedures every window shares: the log line, the required-field check, number boxes, the file dialog.
namespace modMain {

// True while the settings dialog is open with its "Maintenance Mode" box ticked: the switch for trace boxes.
bool MaintenanceMode(AppContext& app);

// Appends a line to the log window and shows it.
void LogMessage(AppContext& app, const QString& text);

// An empty value shows the message with the critical icon and an empty title, and fails the check.
bool Required(platform::Prompter& prompter, const QString& value, const QString& message);

// The key filter of number boxes: the upper-cased character, or 0 for anything but a digit or a control key.
int NumbersOnly(int keyAscii);
// Applies NumbersOnly to every key typed into the box.
void installNumbersOnly(QLineEdit* box);

}

namespace modXCopy {

// The file-open and save-file dialogs with a filter of "description|pattern" pairs; "" when cancelled. The name
// chosen comes back as it is, without an extension added.
QString ShowOpenDialog(
    platform::Prompter& prompter, const QString& filter, const QString& title, const QString& initialFolder);
QString ShowSaveDialog(platform::Prompter& prompter, const QString& filter, const QString& title);

}
