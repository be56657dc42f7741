/*
 * Runs the station's start-up and holds small shared helpers. Main signs the user in through the
 * current-user object, copies the user's code and name into the context, looks up the default
 * radiologist, reads station settings into the globals, makes sure the temporary folder exists and
 * only then shows the main window. A failure at any step shows a critical message and returns
 * false, so the program ends. The other functions are stand-alone: a digit-only key filter for
 * line edits, recursive folder removal, folder-path creation, and the conversion of pipe-separated
 * filters for the file dialogs.
 */
#include "core/modMain.h"

#include "core/ops/LeadingNumber.h"
#include "core/ops/Log.h"
#include "core/ops/StudyLookups.h"
#include "core/ops/TemporaryFolder.h"
#include "platform/Database.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "ui/AppContext.h"
#include "ui/clsCurrentUser.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSysInfo>
#include <cmath>

namespace modMain {

namespace {

// The user's own doctor record: the default radiologist.
QString lookUpDefaultRadiologist(AppContext& app)
{
    const lookups::UserDoctor doctor = lookups::userDoctor(app.db(), app.gUser.UserID);
    // With no doctor record and no error, the default radiologist stays unset and "" comes back,
    // so start-up goes on.
    if (doctor.found) {
        app.g.gDefaultRadId = doctor.code;
        app.g.gDefaultRadName = doctor.name;
    }
    return doctor.error;
}

// Returns false so each caller can end Main in one line and the failure is shown before the
// program stops.
bool startupFailed(AppContext& app, const QString& description)
{
    app.prompter.message("Talvinorex cannot start: " + description, platform::Prompter::Icon::Critical);
    return false;
}

}

bool Main(AppContext& app)
{
    app.g.gDicomDb = "DICOM";
    app.g.gPacsDb = "PACS";
    // An existing current-user object is kept; one is made only when none exists yet.
    if (!app.gCurrentUser)
        app.gCurrentUser = std::make_unique<clsCurrentUser>(app);
    clsCurrentUser& user = *app.gCurrentUser;
    // Set before ShowMain so sign-in checks the password against this department; the same code
    // later becomes the user group.
    user.PasswordDeptCode = "IMG";
    user.ShowMain();
    // The error is checked before the connection, so a failed sign-in is shown, while a sign-in
    // left without an error (cancelled) ends quietly.
    if (!user.lastError().isEmpty())
        return startupFailed(app, user.lastError());
    if (!user.Connected())
        return false;

    app.gUser.UserID = user.EmployeeCode();
    app.g.gUserName = user.EmployeeName();
    if (const QString error = lookUpDefaultRadiologist(app); !error.isEmpty())
        return startupFailed(app, error);

    platform::SettingsStore& s = app.settings;
    app.g.gServerName = s.get("radovuRuri", "ServerInfo", "Server_Name");
    app.g.gServerFolder = s.get("radovuRuri", "ServerInfo", "Server_Folder");
    app.g.gOverrideImgPath = s.get("radovuRuri", "ServerInfo", "chkOverrideImgPath");
    app.g.gAcquireModality = s.get("Talvinorex", "Main", "AcquireModalityCode", "US");
    app.gUser.UserGroup = user.PasswordDeptCode;
    app.g.gTempFolder = s.get("TevranTalvinorex", "Codec", "TempFolder");
    app.g.gCompanyName = s.get("RadovuRURI", "Main", "CompanyName");
    app.g.gUsePacsDBExamCodes = 1;
    // The setting read above is only an input: the folder actually used is derived from it and the
    // data folder, and must be creatable.
    app.g.gTempFolder = temporaryFolder(app.g.gTempFolder, app.dataFolder);
    if (!makeTemporaryFolder(app.g.gTempFolder, app.dataFolder))
        return startupFailed(app, "Cannot create the temporary folder " + app.g.gTempFolder);
    // The setting's leading number is rounded to the nearest whole number and clamped to the short
    // range, e.g. "1" gives 1 and "70000" gives 32767.
    app.g.gUseHospPat = static_cast<short>(
        qBound(-32768.0, std::nearbyint(leadingNumber(s.get("Talvinorex", "Main", "chkUseHospPat"))), 32767.0));

    // The window is looked up by name in the registry; without it there is nothing to show, so
    // start-up fails instead.
    if (!app.windows.has("frmMain"))
        return startupFailed(app, "The main window is missing.");
    app.windows.show("frmMain");
    return true;
}

bool MaintenanceMode(AppContext& app)
{
    return app.links().maintenanceMode();
}

void LogMessage(AppContext& app, const QString& text)
{
    app.links().log().LogMessage(text);
}

bool Required(platform::Prompter& prompter, const QString& value, const QString& message)
{
    if (!value.isEmpty())
        return true;
    prompter.message(message, platform::Prompter::Icon::Critical, platform::Prompter::Buttons::Ok, QString());
    return false;
}

// For example 'a' becomes 'A' (65), which is no digit and gives 0; '7' gives 55; backspace (8) is
// under 32 and passes unchanged.
int NumbersOnly(int keyAscii)
{
    const int upper = QChar(keyAscii).toUpper().unicode();
    if (upper >= 32 && !(upper >= '0' && upper <= '9'))
        return 0;
    return upper;
}

namespace {
class NumbersOnlyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // A key press is swallowed when its first character is rejected; keys without text, such as
    // arrows, and every other event pass through.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        return !text.isEmpty() && NumbersOnly(text.at(0).unicode()) == 0;
    }
};
}

void installNumbersOnly(QLineEdit* box)
{
    // The filter is parented to the box, so it is deleted together with it.
    box->installEventFilter(new NumbersOnlyFilter(box));
}

bool RemoveFolder(QString path)
{
    // One trailing separator is dropped; a path of just "/" becomes empty and is refused.
    if (path.endsWith('/') || path.endsWith('\\'))
        path.chop(1);
    QDir dir(path);
    if (path.isEmpty() || !dir.exists())
        return false;
    // Read-only folders would keep their files: make everything inside writable first.
    QDirIterator it(
        path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        QFile::setPermissions(entry, QFile::permissions(entry) | QFile::WriteOwner | QFile::ExeOwner);
    }
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner | QFile::ExeOwner);
    const bool removed = dir.removeRecursively();
    // removeRecursively can leave part of the tree, so success also requires that the folder is
    // really gone.
    return removed && !QDir(path).exists();
}

QString ComputerName()
{
    // The host name is capped at 255 characters.
    return QSysInfo::machineHostName().left(255);
}

}

namespace modXCopy {

void MakePath(const QString& path)
{
    // Starting at 1 skips a leading separator, so "" is never made; "a/b/c.txt" makes "a" then
    // "a/b", and levels that already exist are left as they are.
    for (int i = 1; i < path.size(); ++i)
        if (path[i] == '/' || path[i] == '\\')
            QDir().mkdir(path.left(i));
}

namespace {

// "description|pattern|..." pairs become the dialog's "description (pattern);;..." list. The dialog takes the last
// bracket of an entry as its patterns, so they always close the entry, even when the description has brackets of
// its own ("Video (avi)"); a description that already ends with them is not given them twice.
QString dialogFilter(const QString& filter)
{
    // Empty parts are skipped before pairing, and a trailing description without patterns is
    // dropped; "Images|*.jpg;*.png" becomes "Images (*.jpg *.png)".
    const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';'))
            if (!pattern.trimmed().isEmpty())
                patterns << pattern.trimmed();
        const QString description = parts[i].trimmed();
        const QString bracket = '(' + patterns.join(' ') + ')';
        // "Text (*.txt)|*.txt" stays "Text (*.txt)"; "Video (avi)|*.avi" becomes "Video (avi)
        // (*.avi)".
        entries << (description.endsWith(bracket) ? description : description + ' ' + bracket);
    }
    return entries.join(";;");
}

}

QString ShowOpenDialog(
    platform::Prompter& prompter, const QString& filter, const QString& title, const QString& initialFolder)
{
    return prompter.openFile(title, dialogFilter(filter), initialFolder);
}

QString ShowSaveDialog(platform::Prompter& prompter, const QString& filter, const QString& title)
{
    return prompter.saveFile(title, dialogFilter(filter));
}

}
