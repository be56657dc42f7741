/*
 * Runs start-up in order: sign-in through clsCurrentUser, then the user's default radiologist, the
 * station settings copied into the globals, the temporary folder and the clean-up of files a crash
 * or a killed burn left, and last the main window. A failure that has a message is shown as a
 * critical prompt and ends start-up with false. A cancelled sign-in ends it with false and no
 * message.
 */
#include "app/Startup.h"

#include "core/ops/LeadingNumber.h"
#include "core/ops/StudyLookups.h"
#include "core/ops/TemporaryFolder.h"
#include "images/ops/BurnLeftovers.h"
#include "images/ops/PictureImport.h"
#include "platform/DurableFiles.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "ui/AppContext.h"
#include "ui/clsCurrentUser.h"

#include <cmath>

namespace modMain {

namespace {

// The user's own doctor record: the default radiologist.
QString lookUpDefaultRadiologist(AppContext& app)
{
    // Uses the user ID set just before, so it must follow sign-in. A user with no doctor record
    // keeps the previous defaults; only a lookup error stops start-up.
    const lookups::UserDoctor doctor = lookups::userDoctor(app.db(), app.gUser.UserID);
    if (doctor.found) {
        app.g.gDefaultRadId = doctor.code;
        app.g.gDefaultRadName = doctor.name;
    }
    return doctor.error;
}

bool startupFailed(AppContext& app, const QString& description)
{
    // Shows the description and returns false, so callers can end Main with a single return.
    app.prompter.message("Talvinorex cannot start: " + description, platform::Prompter::Icon::Critical);
    return false;
}

}

bool Main(AppContext& app)
{
    app.g.gDicomDb = "DICOM";
    app.g.gPacsDb = "PACS";
    // An existing user object is reused, not replaced.
    if (!app.gCurrentUser)
        app.gCurrentUser = std::make_unique<clsCurrentUser>(app);
    clsCurrentUser& user = *app.gCurrentUser;
    user.PasswordDeptCode = "IMG";
    user.ShowMain();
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
    // The folder must exist before the stale files in it are removed below.
    app.g.gTempFolder = temporaryFolder(app.g.gTempFolder, app.dataFolder);
    if (const QString problem = makeTemporaryFolder(app.g.gTempFolder, app.dataFolder); !problem.isEmpty())
        return startupFailed(app, problem);
    // Stills, clips and imports a crash left half written.
    platform::removeStalePartials(app.g.gTempFolder, platform::programStarted());
    removeUnfinishedConversions(app.g.gTempFolder, platform::programStarted());
    // Staging copies and disc images a killed burn left.
    RemoveBurnLeftovers(LastImageFolder(app.settings), platform::programStarted());
    // The setting's leading number, rounded to a whole number and clamped to the short range:
    // 70000 gives 32767.
    app.g.gUseHospPat = static_cast<short>(
        qBound(-32768.0, std::nearbyint(leadingNumber(s.get("Talvinorex", "Main", "chkUseHospPat"))), 32767.0));

    // Without a registered main window, start-up fails with a message instead of showing nothing.
    if (!app.windows.has("frmMain"))
        return startupFailed(app, "The main window is missing.");
    app.windows.show("frmMain");
    return true;
}

}
