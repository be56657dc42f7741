/*
 * Drives the frmOptions settings dialog through the signed-in fixture and checks three things:
 * what its boxes show when it loads, what OK (Command1) writes to the settings store and to the
 * live values in app().g, and what Cancel, the two reset buttons, the database update and the side
 * buttons do. Every test reaches the dialog through options(), which loads it from the store when
 * it is not already loaded. OK and Cancel unload it, so the next options() call shows what was
 * stored. stored() reads a key back with "<missing>" as the default, so an absent key can be told
 * apart from an empty value.
 */
#include "core/OptionsBox.h"
#include "core/frmLog.h"
#include "core/frmOptions.h"
#include "core/frmServer.h"
#include "support/ReadOnlyFolder.h"
#include "support/SignedInFixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Adds three helpers to SignedInFixture; app(), settings(), db() and prompter() come from that
// base and are shared by every test here.
class SettingsDialogTest : public SignedInFixture {
protected:
    // Calls show before get, so the reference returned is the visible, loaded dialog rather than
    // one that is merely loaded.
    frmOptions& options()
    {
        app().windows.show("frmOptions");
        return *app().windows.get<frmOptions>();
    }
    QString stored(const char* application, const char* section, const char* key)
    {
        // Passing "<missing>" as the default makes a deleted key distinguishable from one stored
        // as "", which the reset and cancel tests depend on.
        return settings().get(application, section, key, "<missing>");
    }
    // WHERE 1 = 0 returns no rows but still fails if the column does not exist, so ok() reports
    // whether StudyUID is present without reading or changing data.
    bool studyUidColumn() { return db().query("SELECT StudyUID FROM pacs.tblTransaction WHERE 1 = 0").ok(); }
};

}

TEST_P(SettingsDialogTest, AnEmptyStoreShowsTheDesignedValues)
{
    frmOptions& o = options();
    EXPECT_EQ(o.windowTitle(), "Settings");
    EXPECT_EQ(o.txtModalityCode->text(), "US");
    EXPECT_EQ(o.txtCompanyName->text(), "");
    // The box shows the temporary folder in use, and falls back to the system temp path only when
    // that global is empty.
    EXPECT_EQ(o.txtTempFolder->text(), app().g.gTempFolder.isEmpty() ? QDir::tempPath() : app().g.gTempFolder);
    EXPECT_FALSE(o.chkUseHospPat->isChecked());
    // Start-up takes the station's exam table.
    EXPECT_TRUE(o.chkUsePacsDBExamCodes->isChecked());
    EXPECT_FALSE(o.chkDebugMode->isChecked());
}

// The tick follows the exam-code source the station is using, not the stored key. OK then writes
// that source back, so a dialog opened and confirmed for another reason does not switch it.
TEST_P(SettingsDialogTest, TheExamCodeBoxShowsTheSourceInUseSoAnOkElsewhereKeepsIt)
{
    const struct {
        const char* stored;
        short inUse;
    } cases[] = {{"<missing>", 1}, {"0", 1}, {"1", 0}, {"0", 0}};
    for (const auto& c : cases) {
        // A missing key is produced by deleting the whole Talvinorex/Main section, not by writing
        // an empty value.
        if (QString(c.stored) == "<missing>")
            settings().deleteSection("Talvinorex", "Main");
        else
            settings().save("Talvinorex", "Main", "UsePacsDBExamCodes", c.stored);
        app().g.gUsePacsDBExamCodes = c.inUse;
        frmOptions& o = options();
        EXPECT_EQ(o.chkUsePacsDBExamCodes->isChecked(), c.inUse == 1) << c.stored << " " << c.inUse;
        // A company name is filled in before every OK in these tests.
        o.txtCompanyName->setText("GENERAL HOSPITAL");
        o.Command1->click();
        EXPECT_EQ(app().g.gUsePacsDBExamCodes, c.inUse) << c.stored << " " << c.inUse;
        EXPECT_EQ(stored("Talvinorex", "Main", "UsePacsDBExamCodes"), c.inUse == 1 ? "1" : "0");
    }
}

TEST_P(SettingsDialogTest, WithNothingStoredTheTemporaryFolderShownIsTheOneInUse)
{
    // The global is set before the first options() call, so the box is read from it when the
    // dialog loads.
    app().g.gTempFolder = "/home/tech/.local/share/Talvinorex/Talvinorex/pacstemp";
    EXPECT_EQ(options().txtTempFolder->text(), app().g.gTempFolder);
    options().txtCompanyName->setText("GENERAL HOSPITAL");
    options().Command1->click();
    EXPECT_EQ(app().g.gTempFolder, "/home/tech/.local/share/Talvinorex/Talvinorex/pacstemp");
}

TEST_P(SettingsDialogTest, OkStoresEveryBoxExactlyAndTheStationUsesItAtOnce)
{
    // Quotes, a comma and accented letters check that the store round-trips the text unchanged.
    // The same holds for the folder name on the next line.
    const QString company = "Hôpital \"Saint-Éloi\", Zürich";
    const QString temp = QDir(app().dataFolder).filePath("tëmp, \"x\"");
    frmOptions& o = options();
    o.txtModalityCode->setText("CT");
    o.txtCompanyName->setText(company);
    o.txtTempFolder->setText(temp);
    o.chkUseHospPat->setChecked(true);
    o.chkUsePacsDBExamCodes->setChecked(false);
    o.Command1->click();

    EXPECT_FALSE(app().windows.isLoaded("frmOptions"));
    EXPECT_TRUE(prompter().messages().isEmpty());
    // The keys go to three application/section pairs: modality code, patient switch and exam-code
    // switch under Talvinorex/Main, company name under RadovuRURI/Main, and temporary folder under
    // TevranTalvinorex/Codec.
    EXPECT_EQ(stored("Talvinorex", "Main", "AcquireModalityCode"), "CT");
    EXPECT_EQ(stored("RadovuRURI", "Main", "CompanyName"), company);
    EXPECT_EQ(stored("TevranTalvinorex", "Codec", "TempFolder"), temp);
    EXPECT_EQ(stored("Talvinorex", "Main", "chkUseHospPat"), "1");
    EXPECT_EQ(stored("Talvinorex", "Main", "UsePacsDBExamCodes"), "0");
    EXPECT_EQ(app().g.gCompanyName, company);
    EXPECT_EQ(app().g.gTempFolder, temp);
    EXPECT_EQ(app().g.gUseHospPat, 1);
    EXPECT_EQ(app().g.gUsePacsDBExamCodes, 0);
    // The study list and the worklist keep the modality of the start.
    EXPECT_EQ(app().g.gAcquireModality, "US");

    // Reopening loads a fresh dialog, which must read back exactly what OK stored.
    frmOptions& again = options();
    EXPECT_EQ(again.txtModalityCode->text(), "CT");
    EXPECT_EQ(again.txtCompanyName->text(), company);
    EXPECT_EQ(again.txtTempFolder->text(), temp);
    EXPECT_TRUE(again.chkUseHospPat->isChecked());
    EXPECT_FALSE(again.chkUsePacsDBExamCodes->isChecked());
}

// Settings the store cannot write (tests run as root: the settings folder being a file stands for a read-only or
// full one) are reported, naming the file, and not used: the next start would not find them.
TEST_P(SettingsDialogTest, SettingsTheStoreCannotTakeAreReportedAndNotUsed)
{
    // Removing the settings folder and creating a plain file with its name makes every later write
    // into that folder fail.
    ASSERT_TRUE(QDir(settings().folder()).removeRecursively());
    ASSERT_TRUE(QFile(settings().folder()).open(QIODevice::WriteOnly));
    frmOptions& o = options();
    o.txtCompanyName->setText("GENERAL HOSPITAL");
    o.chkUseHospPat->setChecked(true);
    o.Command1->click();

    ASSERT_EQ(prompter().messages().size(), 1);
    const QString message = prompter().messages()[0];
    // The one message must name the file of the RadovuRURI store, which holds CompanyName.
    EXPECT_TRUE(message.contains("not stored") && message.contains(settings().fileOf("RadovuRURI")))
        << message.toStdString();
    EXPECT_EQ(prompter().calls[0].icon, platform::Prompter::Icon::Critical);
    EXPECT_TRUE(o.isVisible()) << "the dialog stays open, so the user can cancel or try again";
    // Neither the globals nor the store take the values when the write fails, so this session and
    // the next start agree.
    EXPECT_EQ(app().g.gCompanyName, "");
    EXPECT_EQ(app().g.gUseHospPat, 0);
    EXPECT_EQ(settings().get("RadovuRURI", "Main", "CompanyName"), "");
}

// Stills and clips go into the folder at once: "OK" makes it, or refuses it naming the folder and why, and then
// stores nothing and stays open with what was typed.
TEST_P(SettingsDialogTest, OkMakesTheTemporaryFolderOrRefusesItSayingWhy)
{
    const QDir data(app().dataFolder);
    ASSERT_TRUE(data.mkpath("locked"));
    QFile file(data.filePath("a file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // An empty error() confirms the folder really was made unwritable before the cases run.
    // Without that, the two locked cases would prove nothing.
    const ReadOnlyFolder locked(data.filePath("locked"));
    ASSERT_EQ(locked.error(), "");
    const struct {
        QString typed;
        QString used;   // the folder taken into use; "" when refused
        QString reason; // part of the refusal
    } cases[] = {
        {data.filePath("new temp"), data.filePath("new temp"), {}},
        {data.filePath("new temp"), data.filePath("new temp"), {}},
        {"  ", data.filePath("pacstemp"), {}},
        {data.filePath("no such parent/temp"), {},
            "its parent folder \"" + data.filePath("no such parent") + "\" does not exist"},
        {data.filePath("a file"), {}, "it is a file, not a folder"},
        {data.filePath("locked/temp"), {}, ": "},
        {data.filePath("locked"), {}, "no file can be written in it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Both keys are reset to "before" on each pass, so a refusal can be shown to have left
        // them untouched.
        settings().save("TevranTalvinorex", "Codec", "TempFolder", "before");
        settings().save("RadovuRURI", "Main", "CompanyName", "before");
        prompter().clear();
        frmOptions& o = options();
        o.txtCompanyName->setText("Clinic");
        o.txtTempFolder->setText(c.typed);
        o.Command1->click();
        if (!c.used.isEmpty()) {
            EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();
            EXPECT_EQ(stored("TevranTalvinorex", "Codec", "TempFolder"), c.typed);
            EXPECT_EQ(app().g.gTempFolder, c.used);
            EXPECT_TRUE(QFileInfo(c.used).isDir());
            continue;
        }
        ASSERT_EQ(prompter().messages().size(), 1);
        const QString message = prompter().messages()[0];
        EXPECT_TRUE(message.startsWith("The temporary folder \"" + c.typed + "\" cannot be used: "))
            << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        EXPECT_TRUE(message.endsWith(". Nothing was stored.")) << message.toStdString();
        EXPECT_EQ(stored("TevranTalvinorex", "Codec", "TempFolder"), "before");
        EXPECT_EQ(stored("RadovuRURI", "Main", "CompanyName"), "before");
        EXPECT_NE(app().g.gTempFolder, c.typed);
        // The dialog stays with what was typed, so it can be corrected.
        ASSERT_TRUE(app().windows.isLoaded("frmOptions"));
        EXPECT_TRUE(o.isVisible());
        EXPECT_EQ(o.txtTempFolder->text(), c.typed);
        // Cancel unloads the dialog, so the next pass loads it fresh from the store.
        o.cmdCancel->click();
    }
    // The refused folder under the locked directory must not have been created as a side effect.
    EXPECT_FALSE(QFileInfo::exists(data.filePath("locked/temp")));
}

TEST_P(SettingsDialogTest, TheStoredPatientSwitchIsTickedForTheNumberOneOnly)
{
    const struct {
        const char* stored;
        bool ticked;
    } cases[] = {{"1", true}, {" 1", true}, {"1.0", true}, {"0", false}, {"2", false}, {"yes", false}, {"", false}};
    for (const auto& c : cases) {
        settings().save("Talvinorex", "Main", "chkUseHospPat", c.stored);
        frmOptions& o = options();
        EXPECT_EQ(o.chkUseHospPat->isChecked(), c.ticked) << c.stored;
        o.cmdCancel->click();
    }
}

TEST_P(SettingsDialogTest, CloseStoresNothing)
{
    frmOptions& o = options();
    o.txtModalityCode->setText("MR");
    o.txtCompanyName->setText("X");
    o.cmdCancel->click();
    EXPECT_FALSE(app().windows.isLoaded("frmOptions"));
    EXPECT_EQ(stored("Talvinorex", "Main", "AcquireModalityCode"), "<missing>");
    EXPECT_EQ(stored("RadovuRURI", "Main", "CompanyName"), "<missing>");
    // Because Cancel stored nothing, a fresh load falls back to the designed modality, "US".
    EXPECT_EQ(options().txtModalityCode->text(), "US");
}

TEST_P(SettingsDialogTest, ResetSettingsAsksFirstAndKeepsTheDatabaseConnection)
{
    settings().save("Talvinorex", "Main", "AcquireModalityCode", "CT");
    settings().save("Talvinorex", "Main", "chkUseHospPat", "1");
    settings().save("Talvinorex", "Main", "UsePacsDBExamCodes", "1");
    settings().save("Talvinorex", "Database", "Driver", "postgresql");
    settings().save("RadovuRURI", "Main", "CompanyName", "Clinic");
    frmOptions& o = options();

    // The scripted No must leave the store as it was. Only the Yes that follows clears keys.
    prompter().answer(platform::Prompter::Answer::No);
    o.cmdResetSettings->click();
    ASSERT_EQ(prompter().calls.size(), 1);
    EXPECT_EQ(prompter().calls[0].buttons, platform::Prompter::Buttons::YesNo);
    EXPECT_EQ(stored("Talvinorex", "Main", "AcquireModalityCode"), "CT");

    prompter().answer(platform::Prompter::Answer::Yes);
    o.cmdResetSettings->click();
    // Only these three Main keys are checked as cleared; the Database driver and the RadovuRURI
    // company name must survive the reset.
    for (const char* key : {"AcquireModalityCode", "chkUseHospPat", "UsePacsDBExamCodes"})
        EXPECT_EQ(stored("Talvinorex", "Main", key), "<missing>") << key;
    EXPECT_EQ(stored("Talvinorex", "Database", "Driver"), "postgresql");
    EXPECT_EQ(stored("RadovuRURI", "Main", "CompanyName"), "Clinic");
    // The boxes keep what they showed until the dialog loads again.
    EXPECT_EQ(o.txtModalityCode->text(), "CT");
    o.cmdCancel->click();
    EXPECT_EQ(options().txtModalityCode->text(), "US");
}

TEST_P(SettingsDialogTest, ResetWindowPositionsDropsEveryPlacementEvenTwice)
{
    settings().save("PACS", "WindowSize", "Settings.Width", "500");
    settings().save("PACS", "Other", "Kept", "1");
    frmOptions& o = options();
    o.cmdResetWindowPos->click();
    // A second click runs on an already-empty WindowSize section and must still produce no
    // message.
    o.cmdResetWindowPos->click();
    EXPECT_EQ(stored("PACS", "WindowSize", "Settings.Width"), "<missing>");
    EXPECT_EQ(stored("PACS", "Other", "Kept"), "1");
    EXPECT_TRUE(prompter().messages().isEmpty());
}

TEST_P(SettingsDialogTest, UpdateDbAddsTheStudyUidColumnOnlyWhereItIsMissing)
{
    frmOptions& o = options();
    // With the column already present, the update reports "Done." and opens no log.
    o.cmdUpdateDB->click();
    EXPECT_EQ(prompter().messages(), QStringList {"Done."});
    EXPECT_FALSE(app().windows.isLoaded("frmLog"));

    ASSERT_TRUE(db().exec("ALTER TABLE pacs.tblTransaction DROP COLUMN StudyUID").ok());
    ASSERT_FALSE(studyUidColumn());
    prompter().clear();
    o.cmdUpdateDB->click();
    EXPECT_EQ(prompter().messages(), QStringList {"Done."});
    EXPECT_FALSE(app().windows.isLoaded("frmLog"));
    EXPECT_TRUE(studyUidColumn());
    // A 255-character StudyUID must be accepted, which checks the width of the column the update
    // re-added.
    dbrows::insertTransaction(db(), {"100", "1"});
    EXPECT_TRUE(db().exec("UPDATE pacs.tblTransaction SET StudyUID = ?", {QString(255, '1')}).ok());
}

TEST_P(SettingsDialogTest, AFailedUpdateGoesToTheLogAndStillEndsWithDone)
{
    frmOptions& o = options();
    // Dropping the whole table makes the update fail. The failure must appear in frmLog while the
    // prompt still says "Done."
    ASSERT_TRUE(db().exec("DROP TABLE pacs.tblTransaction").ok());
    o.cmdUpdateDB->click();
    EXPECT_EQ(prompter().messages(), QStringList {"Done."});
    ASSERT_TRUE(app().windows.isLoaded("frmLog"));
    EXPECT_TRUE(app().windows.get<frmLog>()->text().contains("tblTransaction", Qt::CaseInsensitive))
        << app().windows.get<frmLog>()->text().toStdString();
}

TEST_P(SettingsDialogTest, TheButtonsOpenTheImageLocationAndTheDicomOptions)
{
    frmOptions& o = options();
    o.cmdServer->click();
    o.cmdDICOM->click();
    EXPECT_TRUE(app().windows.window("frmServer")->isVisible());
    EXPECT_TRUE(app().windows.window("OptionsBox")->isVisible());
    // The image location window opened from here is not modal, so both windows can be visible at
    // once.
    EXPECT_FALSE(app().windows.get<frmServer>()->isModal());
}

TEST_P(SettingsDialogTest, MaintenanceModeIsOnOnlyWhileTheDialogStaysOpenWithItTicked)
{
    // Querying maintenance mode loads the dialog hidden and unticked, as the next two checks show.
    EXPECT_FALSE(app().links().maintenanceMode());
    // Asking loaded the dialog hidden, unticked.
    ASSERT_TRUE(app().windows.isLoaded("frmOptions"));
    EXPECT_FALSE(app().windows.get<frmOptions>()->isVisible());

    frmOptions& o = options();
    o.chkDebugMode->setChecked(true);
    // Ticking the box alone switches the mode on; Cancel switches it off again.
    EXPECT_TRUE(app().links().maintenanceMode());
    o.cmdCancel->click();
    EXPECT_FALSE(app().links().maintenanceMode());

    options().chkDebugMode->setChecked(true);
    options().Command1->click();
    EXPECT_FALSE(app().links().maintenanceMode());
    // OK also ends the mode and does not store the debug tick.
    EXPECT_EQ(stored("Talvinorex", "Main", "chkDebugMode"), "<missing>");
}

// Registers the parameterised SettingsDialogTest cases through the project macro.
TV_DB_TEST_SUITE(SettingsDialogTest);
