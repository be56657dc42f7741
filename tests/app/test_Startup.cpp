/*
 * Drives modMain::Main through start-up against an AppFixture. Each test sets up settings,
 * database rows, files or a modal runner that stands in for a shown dialog, calls Main, and then
 * checks its bool result, the Globals it filled, whether frmMain is loaded and what the prompter
 * recorded. The Startup fixture adds user E1 to the embedded database before every test, and
 * signInAs makes the next dialog fill in frmSignIn and click OK. Tests that run Main more than
 * once reset gCurrentUser between runs, and close all windows where frmMain was shown, so each run
 * starts signed out. StartupFirstUser builds a fresh fixture that has no user, and StartupOnServer
 * runs against the DbFixture's database server.
 */
#include "app/Startup.h"
#include "core/frmMain.h"
#include "core/frmSignIn.h"
#include "core/ops/DatabaseSettings.h"
#include "images/ops/BurnLeftovers.h"
#include "platform/Database.h"
#include "platform/DurableFiles.h"
#include "platform/UserAccounts.h"
#include "support/AppFixture.h"
#include "support/DbFixture.h"
#include "support/DiscImageRead.h"
#include "ui/clsCurrentUser.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <sys/time.h>

namespace {

// A start-up against the embedded database of the fixture's data folder, with a user "E1" of department IMG
// who signs in when the dialog shows.
class Startup : public ::testing::Test {
protected:
    // Holds the application, its settings store, data folder, temporary folder and prompter. What
    // a shown modal dialog does is decided by the runner set through
    // f.app->windows.setModalRunner.
    AppFixture f;

    // addUser returns error text, so "" means the user was stored. The handle is destroyed when db
    // leaves scope at the end of SetUp, before any test runs Main.
    void SetUp() override
    {
        auto db = openDb();
        ASSERT_EQ(platform::UserAccounts::addUser(*db, "E1", "Doe", "Jane", "Q", "IMG", "secret-pass"), "");
    }

    // Uses EXPECT_TRUE rather than ASSERT_TRUE because ASSERT_* can only be used in functions that
    // return void. A failed open records its error text and returns a null pointer, so callers
    // that dereference the result need it to open.
    std::unique_ptr<platform::Database> openDb()
    {
        QString error;
        auto db = platform::Database::open(databaseConfig(f.settings, f.app->dataFolder).config, &error);
        EXPECT_TRUE(db) << error.toStdString();
        return db;
    }

    void signInAs(const QString& code, const QString& password)
    {
        // The lambda copies code and password because it runs later, when Main shows the dialog.
        // It casts to frmSignIn, so it expects the sign-in dialog to be the dialog that is shown.
        f.app->windows.setModalRunner([code, password](QDialog& d) {
            auto& dialog = static_cast<frmSignIn&>(d);
            dialog.txtEmployeeCode->setText(code);
            dialog.txtPassword->setText(password);
            dialog.cmdOK->click();
            // A refused sign-in leaves the dialog open. reject() ends it as a cancel would, so the
            // runner returns Rejected.
            if (dialog.result() != QDialog::Accepted)
                dialog.reject();
            return dialog.result();
        });
    }

    void setting(const QString& app, const QString& section, const QString& key, const QString& value)
    {
        f.settings.save(app, section, key, value);
    }
};

}

TEST_F(Startup, ACancelledSignInEndsSilently)
{
    // A runner that rejects whatever is shown acts as the user cancelling sign-in.
    f.app->windows.setModalRunner([](QDialog& d) {
        d.reject();
        return d.result();
    });
    EXPECT_FALSE(modMain::Main(*f.app));
    EXPECT_FALSE(f.app->windows.isLoaded("frmMain"));
    EXPECT_TRUE(f.prompter.calls.isEmpty());
    // pacstemp is created on a successful start (see the defaults test), so its absence shows that
    // a cancelled run stops before the temp folder is set up.
    EXPECT_FALSE(QDir(f.app->dataFolder + "/pacstemp").exists());
}

// Three refusals: E1 with a wrong password, X9 with its own password but department LAB, and a
// code with no account. Each must end Main with exactly one Critical prompt.
TEST_F(Startup, AWrongPasswordOrDepartmentIsRefused)
{
    {
        // The block closes this handle before Main opens the database itself.
        auto db = openDb();
        ASSERT_EQ(platform::UserAccounts::addUser(*db, "X9", "Roe", "Rick", "", "LAB", "other-pass"), "");
    }
    for (auto [code, password] :
        {std::pair {"E1", "wrong-pass"}, std::pair {"X9", "other-pass"}, std::pair {"NOBODY", "x"}}) {
        // The prompter is cleared for each case, so the size check counts only this case's prompt.
        f.prompter.clear();
        signInAs(code, password);
        EXPECT_FALSE(modMain::Main(*f.app)) << code;
        ASSERT_EQ(f.prompter.calls.size(), 1) << code;
        EXPECT_EQ(f.prompter.calls[0].icon, platform::Prompter::Icon::Critical);
        EXPECT_FALSE(f.app->windows.isLoaded("frmMain"));
        f.app->gCurrentUser.reset();
    }
}

// Nothing is saved in the settings store, so every value here is the fallback Main uses. Modality
// is "US", gUsePacsDBExamCodes is 1, gUseHospPat is 0, and the temp folder is created under the
// data folder.
TEST_F(Startup, AnEmptySettingsStoreGivesTheDefaults)
{
    signInAs("E1", "secret-pass");
    ASSERT_TRUE(modMain::Main(*f.app));
    const Globals& g = f.app->g;
    EXPECT_EQ(f.app->gUser.UserID, "E1");
    EXPECT_EQ(f.app->gUser.UserGroup, "IMG");
    EXPECT_EQ(g.gServerName, "");
    EXPECT_EQ(g.gServerFolder, "");
    EXPECT_EQ(g.gAcquireModality, "US");
    EXPECT_EQ(g.gCompanyName, "");
    EXPECT_EQ(g.gUseHospPat, 0);
    EXPECT_EQ(g.gUsePacsDBExamCodes, 1);
    EXPECT_EQ(g.gDefaultRadId, "");
    // QDir comparison ignores differences in how the same path is spelled, such as a trailing
    // slash.
    EXPECT_EQ(QDir(g.gTempFolder), QDir(f.app->dataFolder + "/pacstemp"));
    EXPECT_TRUE(QDir(g.gTempFolder).exists());

    auto* main = f.app->windows.get<frmMain>();
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->isVisible());
    // The display name is the last name, a comma, then the first and middle names. The status bar
    // adds "Login: " and the employee code in brackets.
    EXPECT_EQ(g.gUserName, "Doe, Jane Q");
    EXPECT_EQ(main->statBarPanel1->text(), "Login: Doe, Jane Q (E1)");
    EXPECT_TRUE(f.prompter.calls.isEmpty());
}

// The settings go under several application names, spelled exactly as Main reads them, including
// two names that differ only in letter case.
TEST_F(Startup, StoredSettingsAreReadWhatever_UsePacsDBExamCodes_Says)
{
    // The folder is directly under the fixture's existing folder, so Main can create it. Compare
    // the missing-parent case below.
    const QString temp = f.dir.filePath("captures");
    setting("RADOVURURI", "ServerInfo", "Server_Name", "/srv/images");
    setting("RADOVURURI", "ServerInfo", "Server_Folder", "pacs");
    setting("RADOVURURI", "ServerInfo", "chkOverrideImgPath", "1");
    setting("Talvinorex", "Main", "AcquireModalityCode", "CR");
    setting("Talvinorex", "Main", "UsePacsDBExamCodes", "0");
    setting("TevranTalvinorex", "Codec", "TempFolder", temp);
    setting("RadovuRURI", "Main", "CompanyName", "St. Mary's");
    signInAs("E1", "secret-pass");
    ASSERT_TRUE(modMain::Main(*f.app));
    const Globals& g = f.app->g;
    EXPECT_EQ(g.gServerName, "/srv/images");
    EXPECT_EQ(g.gServerFolder, "pacs");
    EXPECT_EQ(g.gOverrideImgPath, "1");
    EXPECT_EQ(g.gAcquireModality, "CR");
    // The stored "0" does not reach gUsePacsDBExamCodes: it stays 1, while every other stored
    // setting is taken.
    EXPECT_EQ(g.gUsePacsDBExamCodes, 1);
    EXPECT_EQ(g.gTempFolder, temp);
    EXPECT_TRUE(QDir(temp).exists());
    EXPECT_EQ(g.gCompanyName, "St. Mary's");
}

TEST_F(Startup, PatientSourceIsTheLeadingNumberOfTheSetting)
{
    // gUseHospPat is the leading integer of the text, or 0 when there is none. For example, "1x"
    // gives 1, "abc" and "" give 0, and "2" stays 2 rather than being limited to 0 or 1.
    const std::pair<const char*, short> cases[] = {{"1", 1}, {"0", 0}, {"", 0}, {"2", 2}, {"1x", 1}, {"abc", 0}};
    for (auto [text, expected] : cases) {
        setting("Talvinorex", "Main", "chkUseHospPat", text);
        signInAs("E1", "secret-pass");
        // Resets the signed-in user and the windows before each run, so every case starts Main
        // from scratch.
        f.app->gCurrentUser.reset();
        f.app->windows.closeAll();
        ASSERT_TRUE(modMain::Main(*f.app)) << text;
        EXPECT_EQ(f.app->g.gUseHospPat, expected) << text;
    }
}

TEST_F(Startup, ABlankTempFolderIsReplacedAndAMissingParentStopsTheProgram)
{
    // A value of spaces only counts as unset and falls back to the data folder's pacstemp.
    setting("TevranTalvinorex", "Codec", "TempFolder", "   ");
    signInAs("E1", "secret-pass");
    ASSERT_TRUE(modMain::Main(*f.app));
    EXPECT_EQ(QDir(f.app->g.gTempFolder), QDir(f.app->dataFolder + "/pacstemp"));

    f.app->gCurrentUser.reset();
    f.app->windows.closeAll();
    // signInAs's runner is still installed, so this second Main signs in again. It stops only
    // because the temp folder cannot be made two levels below a folder that does not exist.
    setting("TevranTalvinorex", "Codec", "TempFolder", f.dir.filePath("missing/parent/temp"));
    EXPECT_FALSE(modMain::Main(*f.app));
    ASSERT_EQ(f.prompter.messages().size(), 1);
    // The single message must name the path that could not be made.
    EXPECT_TRUE(f.prompter.messages()[0].contains("missing/parent/temp"));
    EXPECT_FALSE(f.app->windows.isLoaded("frmMain"));
}

// A settings file the program cannot use never moves the station onto another database: the sign-in dialog is
// not shown, and the message names the file and what in it is wrong.
TEST_F(Startup, UnusableDatabaseSettingsStopTheStartUp)
{
    // Builds a UTF-16 copy of a valid file: the code units in host byte order after the bytes FF
    // FE. The case expects the reader to call it unreadable.
    const QString utf16 = QStringLiteral("[database]\ndriver=postgresql\n");
    QByteArray utf16Bytes("\xff\xfe");
    utf16Bytes.append(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
    // file is the exact bytes written. said is the text the one message must contain.
    const struct {
        QByteArray file;
        QString said;
    } cases[] = {
        {"[database]\ndriver=postgres\n", "driver=\"postgres\""},
        // The program's own spelling of the names is the same section and key.
        {"[Database]\nDriver=postgres\n", "driver=\"postgres\""},
        {"[DATABASE]\nDRIVER=PostgreSQL\nPort=abc\n", "port=\"abc\""},
        {"[database]\ndriver=postgresql\nport=abc\n", "port=\"abc\""},
        {utf16Bytes, "cannot be read"},
        {"\x89PNG\r\n\x1a\n\x00\x01garbage", "cannot be read"},
        {"this is no settings file\n", "cannot be read"},
    };
    // QFile does not create missing folders, so the settings folder is made before the file is
    // written.
    const QString file = f.settings.fileOf("Talvinorex");
    ASSERT_TRUE(QDir().mkpath(f.settings.folder()));
    // Section and key names match in any letter case, but values are checked. "postgres" is
    // refused as a driver, while "PostgreSQL" is accepted, which is why the mixed-case case fails
    // on port="abc" instead.
    for (const auto& c : cases) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.file);
        out.close();
        f.prompter.clear();
        bool signInShown = false;
        // The runner only records whether any dialog opened. signInShown must stay false, so the
        // settings are judged before sign-in.
        f.app->windows.setModalRunner([&](QDialog& d) {
            signInShown = true;
            d.reject();
            return d.result();
        });
        EXPECT_FALSE(modMain::Main(*f.app)) << c.file.toStdString();
        EXPECT_FALSE(signInShown) << c.file.toStdString();
        ASSERT_EQ(f.prompter.messages().size(), 1) << c.file.toStdString();
        // The message must carry the file's full path and the offending entry in the form
        // key="value".
        EXPECT_TRUE(f.prompter.messages()[0].contains(file)) << f.prompter.messages()[0].toStdString();
        EXPECT_TRUE(f.prompter.messages()[0].contains(c.said)) << f.prompter.messages()[0].toStdString();
        f.app->gCurrentUser.reset();
    }
}

// A department server chosen with the names as the program spells them is that server, not a new embedded database.
TEST_F(Startup, DatabaseSettingsReadInAnyLetterCase)
{
    // Calls databaseConfig directly, without Main. An empty error means the choice can be used as
    // it stands.
    ASSERT_TRUE(QDir().mkpath(f.settings.folder()));
    QFile out(f.settings.fileOf("Talvinorex"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write("[Database]\nDriver=postgresql\nHost=db.example\nPort=5433\nName=images\nUser=station\n");
    out.close();
    // The capitalised keys Driver, Host, Port, Name and User fill the matching config fields, and
    // Port is parsed into the number 5433.
    const DatabaseChoice choice = databaseConfig(f.settings, f.app->dataFolder);
    ASSERT_EQ(choice.error, "");
    EXPECT_EQ(choice.config.kind, platform::DbConfig::Kind::Postgres);
    EXPECT_EQ(choice.config.host, "db.example");
    EXPECT_EQ(choice.config.port, 5433);
    EXPECT_EQ(choice.config.database, "images");
    EXPECT_EQ(choice.config.user, "station");
}

TEST_F(Startup, TheUsersOwnDoctorRecordIsTheDefaultRadiologist)
{
    {
        auto db = openDb();
        // The ? placeholders are bound in order to the list. The userid column links this doctor
        // record to E1.
        ASSERT_TRUE(db->exec("INSERT INTO build_file.tbcoDoctor (doctorid, lastname, firstname, middlename, userid) "
                             "VALUES (?, ?, ?, ?, ?)",
                          {"D7", "House", "Greg", "M", "E1"})
                        .ok());
    }
    signInAs("E1", "secret-pass");
    ASSERT_TRUE(modMain::Main(*f.app));
    // The default radiologist is the doctorid of the record whose userid is the signed-in user.
    // Its name is built like the user's name.
    EXPECT_EQ(f.app->g.gDefaultRadId, "D7");
    EXPECT_EQ(f.app->g.gDefaultRadName, "House, Greg M");

    {
        auto db = openDb();
        // With no middle name the text ends after the first name, with no trailing space.
        ASSERT_TRUE(db->exec("UPDATE build_file.tbcoDoctor SET middlename = NULL WHERE doctorid = 'D7'").ok());
    }
    f.app->gCurrentUser.reset();
    f.app->windows.closeAll();
    // A fresh Globals makes sure the values checked next were set by the second run.
    f.app->g = Globals();
    ASSERT_TRUE(modMain::Main(*f.app));
    EXPECT_EQ(f.app->g.gDefaultRadId, "D7");
    EXPECT_EQ(f.app->g.gDefaultRadName, "House, Greg");
}

// A fresh AppFixture has no user, so the sign-in dialog opens in first-user mode. The first OK has
// mismatched passwords, must give one message and must not finish. The second OK then creates the
// user in department IMG.
TEST(StartupFirstUser, TheDialogCreatesTheFirstUserInDepartmentIMG)
{
    AppFixture f;
    f.app->windows.setModalRunner([&f](QDialog& d) {
        auto& dialog = static_cast<frmSignIn&>(d);
        EXPECT_TRUE(dialog.creatingFirstUser());
        dialog.txtNewCode->setText("T1");
        dialog.txtNewLastName->setText("Smith");
        dialog.txtNewFirstName->setText("Ann");
        dialog.txtNewPassword->setText("long-enough");
        dialog.txtNewPassword2->setText("different!");
        dialog.cmdOK->click();
        EXPECT_EQ(f.prompter.messages(), QStringList {"The two passwords differ."});
        dialog.txtNewPassword2->setText("long-enough");
        dialog.cmdOK->click();
        return dialog.result();
    });
    ASSERT_TRUE(modMain::Main(*f.app));
    EXPECT_EQ(f.app->gUser.UserID, "T1");
    EXPECT_EQ(f.app->gUser.UserGroup, "IMG");
    EXPECT_EQ(f.app->g.gUserName, "Smith, Ann");

    // The new account must verify with its password and the IMG department. The loop then checks
    // that no column of any stored row holds the password text.
    const auto check = platform::UserAccounts::verify(f.app->db(), "T1", "long-enough", "IMG");
    EXPECT_TRUE(check.ok()) << check.error.toStdString();
    const auto stored = f.app->db().query("SELECT * FROM pacs.tblUser");
    ASSERT_TRUE(stored.ok());
    for (const QVariantList& row : stored.rows)
        for (const QVariant& v : row)
            EXPECT_FALSE(v.toString().contains("long-enough"));
}

// A user is added through the database while the form waits in first-user mode. OK must then
// refuse with the message shown and store nothing, leaving A1 as the only row.
TEST(StartupFirstUser, AUserAddedWhileTheFormIsOpenStopsItCreatingAnother)
{
    AppFixture f;
    f.app->windows.setModalRunner([&f](QDialog& d) {
        auto& dialog = static_cast<frmSignIn&>(d);
        EXPECT_TRUE(dialog.creatingFirstUser());
        EXPECT_EQ(platform::UserAccounts::addUser(f.app->db(), "A1", "Admin", "Ada", "", "IMG", "chosen-by-admin"), "");
        dialog.txtNewCode->setText("T1");
        dialog.txtNewLastName->setText("Smith");
        dialog.txtNewFirstName->setText("Ann");
        dialog.txtNewPassword->setText("long-enough");
        dialog.txtNewPassword2->setText("long-enough");
        dialog.cmdOK->click();
        EXPECT_EQ(f.prompter.messages(),
            QStringList {"A user has been added meanwhile. Start Talvinorex again and sign in."});
        if (dialog.result() != QDialog::Accepted)
            dialog.reject();
        return dialog.result();
    });
    EXPECT_FALSE(modMain::Main(*f.app));
    const auto users = f.app->db().query("SELECT employee_code FROM pacs.tblUser");
    ASSERT_TRUE(users.ok());
    ASSERT_EQ(users.rows.size(), 1);
    EXPECT_EQ(users.text(0, "employee_code"), "A1");
}

// A station pointed at a department server whose database the administrator made but did not set up.
class StartupOnServer : public DbFixture { };
// TEST_P tests need an instantiation, and TV_DB_TEST_SUITE supplies it for this fixture.
TV_DB_TEST_SUITE(StartupOnServer);

TEST_P(StartupOnServer, ADatabaseWithoutTheTablesSaysHowToCreateThem)
{
    // Only a server database can be left without its tables. The four schemas are dropped with
    // CASCADE so that nothing in them survives.
    if (!isPostgres())
        GTEST_SKIP() << "the embedded database makes its own tables";
    for (const char* schema : {"pacs", "build_file", "patient_data", "dicom"})
        ASSERT_TRUE(db().exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema)).ok());
    AppFixture f;
    f.settings.save("Talvinorex", "Database", "Driver", "postgresql");
    f.settings.save("Talvinorex", "Database", "Host", config().host);
    f.settings.save("Talvinorex", "Database", "Port", QString::number(config().port));
    f.settings.save("Talvinorex", "Database", "Name", config().database);
    f.settings.save("Talvinorex", "Database", "User", config().user);
    // Any dialog opening here fails the test, because the missing tables must be reported before
    // sign-in.
    f.app->windows.setModalRunner([](QDialog& d) {
        ADD_FAILURE() << "the sign-in dialog opened on a database without tables";
        d.reject();
        return d.result();
    });

    EXPECT_FALSE(modMain::Main(*f.app));
    ASSERT_EQ(f.prompter.messages().size(), 1);
    // The one message must name the command that creates the tables.
    EXPECT_TRUE(f.prompter.messages()[0].contains("talvinorex-admin create-db"))
        << f.prompter.messages()[0].toStdString();
    EXPECT_FALSE(f.app->windows.isLoaded("frmMain"));
}

// A burn killed in an earlier run left its staging copy in the system's temporary folder and its partial image
// where images were last written: the start removes both and nothing else there.
TEST_F(Startup, TheLeftoversOfAKilledBurnAreRemoved)
{
    // TMPDIR is pointed at a folder under the fixture, so the system temporary folder the start-up
    // clears is one the test owns.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    const QString tmp = f.dir.filePath("tmp");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    // The staging folder and the partial file carry the names the start-up must recognise. US6.iso
    // is a finished image in the same folder and must survive.
    const QString staging = tmp + "/talvinorex-burn-Xy12Zq";
    const QString partial = f.dir.filePath("images/.US7.iso.5e6f.part");
    const QString kept = f.dir.filePath("images/US6.iso");
    writeFile(staging + "/US7/US7-1.dcm", "staged");
    writeFile(partial, "cut");
    writeFile(kept, "whole");
    // Every file is given access and modification times 60 seconds before programStarted, so each
    // one looks like it was left by an earlier run.
    const time_t before = time_t(platform::programStarted().toSecsSinceEpoch() - 60);
    for (const QString& path : {staging, partial, kept}) {
        const timeval times[2] = {{before, 0}, {before, 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
    }
    // Records the images folder as where images were last written. An empty result means it was
    // saved.
    ASSERT_EQ(RememberImageFolder(f.settings, f.dir.filePath("images")), "");
    signInAs("E1", "secret-pass");
    const bool started = modMain::Main(*f.app);
    // TMPDIR is restored before the ASSERT, so a failed start does not leave it changed for later
    // tests.
    qputenv("TMPDIR", oldTemp);
    ASSERT_TRUE(started);
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_TRUE(QFileInfo::exists(kept));
}
