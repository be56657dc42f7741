/*
 * Tests the burn window end to end, writing to an ISO image file instead of a disc. Each test
 * stages files with StageForBurning, takes the window from the app fixture, picks the last drive
 * entry and queues the file name on the fixture's prompter. The burn runs in the background, so
 * after clicking Burn a test polls isBurning until it turns false. StandInMedia is put in through
 * driveMedia to script when a blank disc shows up. Results are checked in the message log, the
 * buttons and progress bar, the image as read back by two readers, and whether the staging folder
 * is still there after close.
 */
#include "core/frmOptions.h"
#include "images/neroFiddlesCOMForm.h"
#include "images/ops/BurnStaging.h"
#include "support/AppFixture.h"
#include "support/DiscImageRead.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using Answer = platform::Prompter::Answer;

namespace {

// A drive whose blank disc comes later (or never): each look the next of the script, then its last.
class StandInMedia : public platform::DriveMedia {
public:
    // The script needs at least one state, because look clamps its index to size() - 1.
    explicit StandInMedia(std::vector<platform::DiscState> looks) : m_looks(std::move(looks)) {}
    // With the script {NotBlank, NoDisc, NoDisc, Blank}, looks one to four return each state in
    // turn. Look five and every later look return Blank again, because m_next keeps counting while
    // the index stays clamped at 3.
    platform::DiscState look() override { return m_looks[std::min(m_next++, m_looks.size() - 1)]; }
    // A 5 ms gap between looks keeps the scripted waits short; 20 looks take about 100 ms.
    int lookEveryMs() const override { return 5; }

private:
    std::vector<platform::DiscState> m_looks;
    size_t m_next = 0;
};

// gtest builds this fixture anew for each test, so every test gets its own AppFixture and its own
// f.dir.
class BurnWindowTest : public ::testing::Test {
protected:
    QString write(const QString& relative, const QByteArray& content)
    {
        // The returned path becomes the source half of a BurnSource; the name written next to it
        // is the name the file gets in the staging folder.
        return writeFile(f.dir.filePath(relative), content);
    }
    // Stages the files as "CD Write" does and loads the window for them.
    neroFiddlesCOMForm& window(const std::vector<BurnSource>& files)
    {
        // Staging copies each source under its given name into a folder for the study; the window
        // is then told only that folder and the study ID.
        const Staging staging = StageForBurning("US0042", files, {});
        // EXPECT rather than ASSERT, because an ASSERT cannot return from a function with a return
        // value; a staging error still marks the test failed.
        EXPECT_TRUE(staging.error.isEmpty()) << staging.error.toStdString();
        // Kept so tests can check that closing the window removes the staging folder.
        staged = staging.folder;
        auto& w = *f.app->windows.get<neroFiddlesCOMForm>();
        // valDirPath is given as a folder with a trailing separator.
        w.valDirPath = staging.folder + '/';
        w.valStudyID = "US0042";
        return w;
    }
    void chooseImageFile(neroFiddlesCOMForm& w)
    {
        // The image-file entry is the last item of the drive list, as
        // OpensIdleWithTheImageFileDriveLast checks; typing queues the path the file dialog will
        // return when Burn is clicked.
        w.AvailableDevices->setCurrentIndex(w.AvailableDevices->count() - 1);
        f.prompter.type(iso());
    }
    bool finishes(neroFiddlesCOMForm& w)
    {
        // Allows up to 60 s; it returns false on a timeout, so callers ASSERT on it before reading
        // the log.
        return waitFor([&] { return !w.isBurning(); }, 60000);
    }
    // Every log line ends in CRLF, so the split ends with an empty element; the report checks
    // count that "" as their last line.
    QStringList lines(const neroFiddlesCOMForm& w) { return w.messageLog().split("\r\n"); }
    // Tests that expect a successful write create out/ first;
    // AnImageFileThatCannotBeWrittenIsNamedWithItsReason leaves it missing on purpose.
    QString iso() { return f.dir.filePath("out/disc.iso"); }

    AppFixture f;
    QString staged;
};

}

TEST_F(BurnWindowTest, OpensIdleWithTheImageFileDriveLast)
{
    neroFiddlesCOMForm& w = window({{write("a.dcm", "a"), "a.dcm"}});
    EXPECT_EQ(w.windowTitle(), "CD Burning");
    QStringList frames;
    for (const QGroupBox* box : w.findChildren<QGroupBox*>())
        frames << box->title();
    EXPECT_EQ(frames, (QStringList {"Available Devices", "Progress", "Messages", "Burn Control"}));
    EXPECT_EQ(w.AvailableDevices->itemText(w.AvailableDevices->count() - 1), "Image file (ISO)");
    // The first drive is selected at start, not the image-file entry.
    EXPECT_EQ(w.AvailableDevices->currentIndex(), 0);
    EXPECT_TRUE(w.Burn->isEnabled());
    EXPECT_FALSE(w.btnAbort->isEnabled());
    EXPECT_EQ(w.ProgressBar->value(), 0);
    EXPECT_TRUE(w.edtMessages->toPlainText().isEmpty());
    EXPECT_TRUE(f.prompter.messages().isEmpty());
}

TEST_F(BurnWindowTest, TabLeadsFromTheDrivesToBurn)
{
    neroFiddlesCOMForm& w = window({{write("a.dcm", "a"), "a.dcm"}});
    w.show();
    // The window must be active for the Tab key clicks to move focus inside it.
    QApplication::setActiveWindow(&w);
    w.AvailableDevices->setFocus();
    // At most three Tab presses, stopping as soon as Burn has focus, so Burn must be within three
    // steps of the drive list.
    for (int presses = 0; presses < 3 && QApplication::focusWidget() != w.Burn; ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.Burn);
    w.close();
}

TEST_F(BurnWindowTest, ABurnWritesTheStudyFolderAndEndsSuccessfully)
{
    // Two files of 90000 and 400000 bytes, taken from two different folders, staged side by side
    // under flat names.
    const QByteArray still(90000, 's');
    const QByteArray clip(400000, 'c');
    neroFiddlesCOMForm& w =
        window({{write("server/US0042-1.dcm", still), "US0042-1.dcm"}, {write("pacstemp/clip.avi", clip), "clip.avi"}});
    QDir().mkpath(f.dir.filePath("out"));
    chooseImageFile(w);
    w.Burn->click();
    // Burn is disabled as soon as the click starts the background burn.
    EXPECT_FALSE(w.Burn->isEnabled());
    ASSERT_TRUE(finishes(w));

    const QStringList log = lines(w);
    EXPECT_TRUE(log.contains("Done waiting for media."));
    // The report is the last six elements: a blank line, the image path, the counts, the time, the
    // success line and the empty element left after the final CRLF.
    ASSERT_GE(log.size(), 6);
    // The report: what was written where, and how long it took.
    const QStringList report = log.mid(log.size() - 6);
    EXPECT_EQ(report.mid(0, 2), (QStringList {"", "Image file: " + iso()}));
    // The byte count reported is the size of the image file on disk.
    EXPECT_EQ(report[2], QStringLiteral("Files: 2, bytes written: %1").arg(QFileInfo(iso()).size()));
    // One decimal place is expected, as in "Time taken: 3.4 s".
    EXPECT_TRUE(QRegularExpression("^Time taken: \\d+\\.\\d s$").match(report[3]).hasMatch()) << report[3].toStdString();
    EXPECT_EQ(report.mid(4), (QStringList {"Burn finished successfully!", ""}));
    // Without maintenance mode the libraries' own lines stay out of the log.
    for (const char* raw : {"NOTE", "SORRY", "MISHAP", "UPDATE"})
        EXPECT_FALSE(w.messageLog().contains(raw)) << raw;
    // The widget shows the same text as messageLog, with LF in place of CRLF.
    EXPECT_EQ(w.edtMessages->toPlainText(), QString(w.messageLog()).replace("\r\n", "\n"));
    EXPECT_TRUE(w.Burn->isEnabled());
    EXPECT_FALSE(w.btnAbort->isEnabled());
    EXPECT_EQ(w.ProgressBar->value(), 0);
    // The image holds a folder named after the study ID (mapped to empty content) with the staged
    // files inside it.
    const QMap<QString, QByteArray> expected {
        {"US0042", {}}, {"US0042/US0042-1.dcm", still}, {"US0042/clip.avi", clip}};
    EXPECT_EQ(discread::treeByLibisofs(iso()), expected);
    // Both readers must see the same tree, so the image is checked with two independent readers.
    EXPECT_EQ(discread::treeByOsirrox(iso(), f.dir.path()), expected);

    // The log grows over every burn of the window.
    f.prompter.type(f.dir.filePath("out/again.iso"));
    w.Burn->click();
    ASSERT_TRUE(finishes(w));
    EXPECT_EQ(w.messageLog().count("Burn finished successfully!"), 2) << w.messageLog().toStdString();

    w.close();
    // Closing the window removes the staging folder.
    EXPECT_FALSE(QFileInfo::exists(staged));
}

TEST_F(BurnWindowTest, AbortAndClosingDuringABurnLeaveNoImageAndNoStaging)
{
    // Runs once stopping with Abort and once closing the window during the burn.
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing" : "abort");
        // 64 << 20 = 67,108,864 bytes, large enough that the burn is still running when it is
        // stopped.
        neroFiddlesCOMForm& w = window({{write("big.avi", QByteArray(64 << 20, 'v')), "big.avi"}});
        QDir().mkpath(f.dir.filePath("out"));
        chooseImageFile(w);
        w.Burn->click();
        // The burn has already started by the time click() returns.
        ASSERT_TRUE(w.isBurning());
        EXPECT_TRUE(w.btnAbort->isEnabled());
        // Shown so that close and isVisible have something to act on.
        w.show();
        if (closing) {
            // The window goes on answering while the drive stops, and closes once it has.
            w.close();
            // The close request does not hide the window while the burn is still stopping.
            EXPECT_TRUE(w.isVisible());
        } else {
            w.btnAbort->click();
        }
        ASSERT_TRUE(finishes(w));
        const QStringList log = lines(w);
        EXPECT_TRUE(log.contains("Burn finished NOT (6)successfully!")) << w.messageLog().toStdString();
        EXPECT_FALSE(w.messageLog().contains("Burn finished successfully!"));
        EXPECT_TRUE(log.contains("The disc image " + iso() + " was not written: the burn was aborted."));
        EXPECT_FALSE(QFileInfo::exists(iso()));
        // Hidden files are listed too, so no partial or temporary file may be left in out/.
        EXPECT_EQ(QDir(f.dir.filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList());
        // After Abort the window stays open; after a close request it closed itself once the burn
        // had ended.
        EXPECT_EQ(w.isVisible(), !closing);
        // A second close covers both rounds, and after it the staging folder must be gone.
        w.close();
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(QFileInfo::exists(staged));
    }
}

TEST_F(BurnWindowTest, AnImageFileThatCannotBeWrittenIsNamedWithItsReason)
{
    neroFiddlesCOMForm& w = window({{write("a.dcm", "a"), "a.dcm"}});
    chooseImageFile(w); // its folder is not there
    w.Burn->click();
    ASSERT_TRUE(finishes(w));
    // The system's error text follows the colon, and this is the first line of the log.
    EXPECT_EQ(lines(w).first(), "The disc image " + iso() + " cannot be written: No such file or directory.");
    EXPECT_EQ(lines(w).mid(lines(w).size() - 2), (QStringList {"Burn finished NOT (2)successfully!", ""}));
    // The image file fails before any wait for media begins.
    EXPECT_FALSE(w.messageLog().contains("Done waiting for media."));
    EXPECT_TRUE(w.Burn->isEnabled());
}

TEST_F(BurnWindowTest, TheWaitForABlankDiscIsLoggedUntilOneComes)
{
    using D = platform::DiscState;
    neroFiddlesCOMForm& w = window({{write("a.dcm", "a"), "a.dcm"}});
    QDir().mkpath(f.dir.filePath("out"));
    // driveMedia is a factory called for a burn; this script gives a non-blank disc, two empty
    // looks, then a blank disc.
    w.driveMedia = [] { return std::make_unique<StandInMedia>(std::vector<D> {D::NotBlank, D::NoDisc, D::NoDisc, D::Blank}); };
    chooseImageFile(w);
    w.Burn->click();
    ASSERT_TRUE(finishes(w));
    const QStringList log = lines(w);
    // The wait is announced once, not once per empty look: two NoDisc looks still give a single
    // "Waiting" block.
    EXPECT_EQ(log.mid(0, 6),
        (QStringList {"CD-RW not empty!", "Please insert a blank disc into the drive.",
            "Waiting for a particular media type:", "Blank CD or DVD", "Done waiting for CD.", "Done waiting for media."}));
    EXPECT_TRUE(log.contains("Burn finished successfully!"));

    // Abort ends a wait that no disc ends.
    w.driveMedia = [] { return std::make_unique<StandInMedia>(std::vector<D> {D::NoDisc}); };
    f.prompter.type(f.dir.filePath("out/again.iso"));
    w.Burn->click();
    // The first "Blank CD or DVD" came from the earlier burn; a second one shows this burn is now
    // waiting.
    ASSERT_TRUE(waitFor([&] { return w.messageLog().count("Blank CD or DVD") == 2; }, 5000));
    EXPECT_TRUE(w.isBurning());
    w.btnAbort->click();
    ASSERT_TRUE(finishes(w));
    // The log ends with the failure line, and no image is left behind.
    EXPECT_TRUE(w.messageLog().endsWith("Burn finished NOT (6)successfully!\r\n"));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath("out/again.iso")));
}

TEST_F(BurnWindowTest, EscDuringABurnAsksBeforeAborting)
{
    neroFiddlesCOMForm& w = window({{write("big.avi", QByteArray(64 << 20, 'v')), "big.avi"}});
    QDir().mkpath(f.dir.filePath("out"));
    w.show();
    // No blank disc comes, so the burn runs until it is stopped.
    w.driveMedia = [] { return std::make_unique<StandInMedia>(std::vector<platform::DiscState> {platform::DiscState::NoDisc}); };
    chooseImageFile(w);
    w.Burn->click();
    ASSERT_TRUE(w.isBurning());
    const QString question = "A disc is being burned. Abort the burn and close the window?";
    // The answer is queued before Esc opens the question.
    f.prompter.answer(Answer::No);
    QTest::keyClick(&w, Qt::Key_Escape);
    // Answering No keeps both the burn and the window going; the question is asked exactly once.
    EXPECT_EQ(f.prompter.messages(), QStringList {question});
    EXPECT_TRUE(w.isBurning());
    EXPECT_TRUE(w.isVisible());

    // With Yes the burn is aborted, and the window hides once the burn has ended.
    f.prompter.answer(Answer::Yes);
    QTest::keyClick(&w, Qt::Key_Escape);
    ASSERT_TRUE(finishes(w));
    EXPECT_TRUE(waitFor([&] { return !w.isVisible(); }, 5000));
    EXPECT_TRUE(lines(w).contains("Burn finished NOT (6)successfully!"));
    EXPECT_FALSE(QFileInfo::exists(staged));
}

// A staged file cut short while it is burned: the program says what failed; libisofs' own lines only in
// maintenance mode.
TEST_F(BurnWindowTest, TheLibrariesOwnLinesAppearOnlyInMaintenanceMode)
{
    for (const bool maintenance : {false, true}) {
        SCOPED_TRACE(maintenance ? "maintenance" : "plain");
        // The options window holds the maintenance switch; it is the same object in both rounds.
        auto* options = f.app->windows.get<frmOptions>();
        if (maintenance) {
            // The options window is shown before its debug box is checked.
            f.app->windows.show("frmOptions");
            options->chkDebugMode->setChecked(true);
        }
        neroFiddlesCOMForm& w = window({{write("big.avi", QByteArray(1 << 20, 'v')), "big.avi"}});
        QDir().mkpath(f.dir.filePath("out"));
        // The file is cut while the burn waits for its disc, before a byte of it is read.
        std::vector<platform::DiscState> looks(20, platform::DiscState::NoDisc);
        looks.push_back(platform::DiscState::Blank);
        w.driveMedia = [looks] { return std::make_unique<StandInMedia>(looks); };
        chooseImageFile(w);
        w.Burn->click();
        // The staged copy is truncated to zero bytes after the burn has started but before any of
        // it is read.
        ASSERT_TRUE(QFile::resize(staged + "/big.avi", 0));
        ASSERT_TRUE(finishes(w));
        EXPECT_TRUE(w.messageLog().contains("The disc image " + iso() + " was not written: "));
        // The library's "MISHAP: " line appears exactly when maintenance mode is on.
        EXPECT_EQ(w.messageLog().contains("MISHAP: "), maintenance) << w.messageLog().toStdString();
        EXPECT_FALSE(QFileInfo::exists(iso()));
        w.close();
        // Closed so the next round starts with the options window hidden.
        options->close();
    }
}

TEST_F(BurnWindowTest, TheImageFileDialogOffersTheStudysIsoNameInTheFolderLastUsed)
{
    QDir().mkpath(f.dir.filePath("out"));
    QStringList offered;
    // Two burns, each with a new window, to see the folder offered the second time.
    for (int burn = 0; burn < 2; ++burn) {
        neroFiddlesCOMForm& w = window({{write("a.dcm", "a"), "a.dcm"}});
        chooseImageFile(w);
        // Cleared before the click, so calls[0] is the file dialog opened by Burn.
        f.prompter.clear();
        w.Burn->click();
        ASSERT_TRUE(finishes(w));
        ASSERT_EQ(f.prompter.calls.size(), 1);
        offered << f.prompter.calls[0].folder;
        w.close();
    }
    // The first offer is the study's ISO name in the home folder; the second uses the folder of
    // the image chosen in the first burn.
    EXPECT_EQ(offered, (QStringList {QDir::home().filePath("US0042.iso"), f.dir.filePath("out/US0042.iso")}));
}

TEST_F(BurnWindowTest, NothingIsBurnedWithoutFilesADriveOrAnImageFile)
{
    QDir().mkpath(f.dir.filePath("out"));
    // An existing image with "keep" in it, which none of the three refused burns may touch.
    write("out/disc.iso", "keep");
    const struct {
        const char* name;
        std::function<void(neroFiddlesCOMForm&)> prepare;
        QStringList messages;
    } cases[] = {
        {"no files", [this](neroFiddlesCOMForm& w) { QFile::remove(staged + "/a.dcm"); },
            {"There are no files to burn."}},
        {"no drive", [](neroFiddlesCOMForm& w) { w.AvailableDevices->setCurrentIndex(-1); },
            {"Choose a drive to burn to."}},
        {"file dialog cancelled",
            [](neroFiddlesCOMForm& w) { w.AvailableDevices->setCurrentIndex(w.AvailableDevices->count() - 1); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.prompter.clear();
        neroFiddlesCOMForm& w = window({{write("a.dcm", "a"), "a.dcm"}});
        c.prepare(w);
        w.Burn->click();
        EXPECT_FALSE(w.isBurning());
        EXPECT_TRUE(w.Burn->isEnabled());
        // Each refusal happens before anything is logged; the first two are told through the
        // prompter, the cancelled dialog silently.
        EXPECT_TRUE(w.messageLog().isEmpty());
        EXPECT_EQ(f.prompter.messages(), c.messages);
        w.close();
    }
    // The earlier file still holds its original bytes.
    QFile kept(iso());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep");
}

// The file dialog asks before a name is taken again; the window does not ask a second time.
TEST_F(BurnWindowTest, AnImageFileChosenAgainIsWrittenOverWithoutASecondQuestion)
{
    QDir().mkpath(f.dir.filePath("out"));
    // The old image holds "old"; it is replaced by one holding the staged "new".
    write("out/disc.iso", "old");
    neroFiddlesCOMForm& w = window({{write("a.dcm", "new"), "a.dcm"}});
    chooseImageFile(w);
    w.Burn->click();
    ASSERT_TRUE(finishes(w));
    // No prompter message: the window adds no question of its own about overwriting.
    EXPECT_TRUE(f.prompter.messages().isEmpty());
    EXPECT_EQ(discread::treeByLibisofs(iso()).value("US0042/a.dcm"), "new");
}
