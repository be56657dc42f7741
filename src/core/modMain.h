#pragma once

#include <QString>

class AppContext;
class QLineEdit;
namespace platform {
class DicomImage;
struct DicomResult;
class Prompter;
}

// Shared procedures of the workstation core.
namespace modMain {

// The start-up: signs the user in, reads the station settings and opens the main window. False when the
// program is to end (sign-in cancelled, or a start-up failure that has been shown).
bool Main(AppContext& app);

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

// Deletes the folder with everything in it; false when it did not exist or could not be removed entirely.
bool RemoveFolder(QString path);

QString ComputerName();

}

namespace modXCopy {

// Creates every folder level before each separator of the path; the part after the last separator is not created.
void MakePath(const QString& path);

// The file-open and save-file dialogs with a filter of "description|pattern" pairs; "" when cancelled. The name
// chosen comes back as it is, without an extension added.
QString ShowOpenDialog(
    platform::Prompter& prompter, const QString& filter, const QString& title, const QString& initialFolder);
QString ShowSaveDialog(platform::Prompter& prompter, const QString& filter, const QString& title);

}
