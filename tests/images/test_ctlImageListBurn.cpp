/*
 * Tests the image list's "CD Write" button from end to end. Saved and New rows are staged into a
 * study folder, the burn window is driven as a person would drive it to write an image file, and
 * the image is read back. SetUp points the server setting at a temporary folder, sends the system
 * temporary folder to one of the test's own through PrivateTemp, and opens a new transaction US88.
 * burnToImageFile registers the answer for the burn dialog before clicking, and records the
 * window's staging path, study id, owner and log. The tests check the disc contents, how a name
 * clash is handled, removal of what a killed run left, and refusal before the window opens.
 */
#include "core/frmLog.h"
#include "core/frmTransaction.h"
#include "images/ctlImageList.h"
#include "images/neroFiddlesCOMForm.h"
#include "images/ops/BurnLeftovers.h"
#include "platform/DurableFiles.h"
#include "platform/SettingsStore.h"
#include "support/DiscImageRead.h"
#include "support/PrivateTemp.h"
#include "support/SignedInFixture.h"
#include "support/WaitFor.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <optional>
#include <sys/time.h>

namespace {

// "CD Write" on the open study's list: "Saved" rows from the image server, "New" rows from the local folder.
class ListBurn : public SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        if (HasFatalFailure())
            return;
        app().g.gServerName = files.filePath("server");
        // The temporary redirect starts after the server setting is set and is ended in TearDown
        // before the base fixture's teardown.
        temp.emplace(files.filePath("tmp"));
        editor().NewTransaction();
        editor().txtTransNo->setText("US88");
    }
    void TearDown() override
    {
        temp.reset();
        SignedInFixture::TearDown();
    }
    frmTransaction& editor() { return *app().windows.get<frmTransaction>(); }
    ctlImageList& list() { return *qobject_cast<ctlImageList*>(editor().ctlImageList1.data()); }

    QString write(const QString& relative, const QByteArray& content)
    {
        return writeFile(files.filePath(relative), content);
    }
    void addSaved(const QString& name, const QByteArray& content)
    {
        // The file's path on disk is server + store + the row's dir, so GetFilePath on this Saved
        // row finds it.
        write("server/store/US/2026/2026-12-15/US88/" + name, content);
        list().GrdFilesAddImage(
            "Saved", "Image", files.filePath("server"), "store", "US/2026/2026-12-15/US88", name, "7");
    }
    void addNew(const QString& name, const QByteArray& content)
    {
        write("pacstemp/" + name, content);
        list().GrdFilesAddImage("New", "Video", "localtemp", "", files.filePath("pacstemp"), name, "");
    }
    // Burns to an image file in the burn window, as a person at it would, and closes it.
    void burnToImageFile()
    {
        // The handler is stored under the dialog's name and returns Accepted after driving the
        // window.
        answers["neroFiddlesCOMForm"] = [this](QDialog& dialog) {
            auto& w = static_cast<neroFiddlesCOMForm&>(dialog);
            staged = w.valDirPath;
            studyId = w.valStudyID;
            owner = w.parentWidget();
            // The last device entry is selected, and the image path is typed into the prompter
            // before Burn is clicked so the path question gets iso().
            w.AvailableDevices->setCurrentIndex(w.AvailableDevices->count() - 1);
            prompter().type(iso());
            w.Burn->click();
            // Waits up to 60 seconds for the burn to end before reading the log and closing.
            waitFor([&] { return !w.isBurning(); }, 60000);
            log = w.messageLog();
            w.close();
            return int(QDialog::Accepted);
        };
        list().cmdBurn->click();
    }
    QString iso() { return files.filePath("disc.iso"); }

    QTemporaryDir files;
    QString staged;
    QString studyId;
    QString log;
    QWidget* owner = nullptr;
    // Staging goes to the system's temporary folder: here one of the test's own.
    std::optional<PrivateTemp> temp;
};

}

TEST_P(ListBurn, SavedAndNewRowsReachTheDiscInTheStudyFolder)
{
    addSaved("US88-1.dcm", "stored still");
    addNew("US88-2.avi", "new clip");
    burnToImageFile();
    // Exactly one modal window, the burn dialog, was opened.
    ASSERT_EQ(modalShown, QStringList {"neroFiddlesCOMForm"});
    EXPECT_EQ(studyId, "US88");
    // cleanPath drops any trailing separator so that fileName gives the staging folder's own name,
    // the study id.
    EXPECT_EQ(QFileInfo(QDir::cleanPath(staged)).fileName(), "US88");
    EXPECT_EQ(owner, list().window());
    EXPECT_TRUE(log.endsWith("\r\nBurn finished successfully!\r\n")) << log.toStdString();
    const QMap<QString, QByteArray> expected {
        {"US88", {}}, {"US88/US88-1.dcm", "stored still"}, {"US88/US88-2.avi", "new clip"}};
    EXPECT_EQ(discread::treeByLibisofs(iso()), expected);
    // Both the staging folder and everything else in the test's temporary folder are gone after
    // the burn.
    EXPECT_FALSE(QFileInfo::exists(staged));
    EXPECT_TRUE(QDir(files.filePath("tmp")).isEmpty());
}

TEST_P(ListBurn, TwoRowsOfOneNameBothReachTheDiscAndTheLogSaysSo)
{
    addSaved("US88-1.dcm", "stored");
    addNew("US88-1.dcm", "local");
    burnToImageFile();
    const QMap<QString, QByteArray> expected {
        {"US88", {}}, {"US88/US88-1.dcm", "stored"}, {"US88/US88-1-2.dcm", "local"}};
    EXPECT_EQ(discread::treeByLibisofs(iso()), expected);
    const QString note = "Two files are named US88-1.dcm: " + files.filePath("pacstemp/US88-1.dcm")
        + " goes on the disc as US88-1-2.dcm.";
    EXPECT_TRUE(app().windows.get<frmLog>()->txtLog->toPlainText().contains(note));
    // The burn window's own messages say it too.
    EXPECT_TRUE(log.startsWith(note + "\r\n")) << log.toStdString();
}

// A run killed while burning left its staging copy and its partial image; the next "CD Write" removes both.
TEST_P(ListBurn, CdWriteRemovesWhatAKilledRunLeft)
{
    // Setting both times a minute before the program started marks the leftovers as coming from an
    // earlier run.
    const QDateTime before = platform::programStarted().addSecs(-60);
    const QString leftStaging = files.filePath("tmp/talvinorex-burn-Ab12Cd");
    writeFile(leftStaging + "/US7/US7-1.dcm", "staged");
    const QString leftImage = files.filePath("images/.US7.iso.9a8b7c.part");
    writeFile(leftImage, "cut");
    for (const QString& path : {leftStaging, leftImage}) {
        const timeval times[2] = {{time_t(before.toSecsSinceEpoch()), 0}, {time_t(before.toSecsSinceEpoch()), 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
    }
    // Remembering the images folder is what lets the next burn find the partial image there.
    ASSERT_EQ(RememberImageFolder(app().settings, files.filePath("images")), "");
    addNew("US88-2.avi", "clip");
    burnToImageFile();
    EXPECT_FALSE(QFileInfo::exists(leftStaging));
    EXPECT_FALSE(QFileInfo::exists(leftImage));
    EXPECT_TRUE(log.endsWith("\r\nBurn finished successfully!\r\n")) << log.toStdString();
    // The folder of this image is the one remembered now.
    EXPECT_EQ(LastImageFolder(app().settings), files.path());
}

TEST_P(ListBurn, NothingOpensForAnEmptyListOrAMissingFile)
{
    // With an empty list, only a message appears and no window opens.
    list().cmdBurn->click();
    EXPECT_EQ(prompter().messages(), QStringList {"There are no files to burn."});
    addNew("US88-2.avi", "clip");
    // A New row whose file does not exist makes the burn refuse. The single message names that
    // file.
    list().GrdFilesAddImage("New", "Image", "localtemp", "", files.filePath("pacstemp"), "gone.dcm", "");
    prompter().clear();
    list().cmdBurn->click();
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].contains(files.filePath("pacstemp/gone.dcm")));
    EXPECT_TRUE(modalShown.isEmpty());
    // Nothing is staged when the burn is refused.
    EXPECT_TRUE(QDir(files.filePath("tmp")).isEmpty());
}

// This suite is instantiated for SQLite only.
INSTANTIATE_TEST_SUITE_P(Sqlite, ListBurn, ::testing::Values(platform::DbConfig::Kind::Sqlite), dbKindName);
