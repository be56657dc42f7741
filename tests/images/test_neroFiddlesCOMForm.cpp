#include "images/neroFiddlesCOMForm.h"
#include "images/ops/BurnStaging.h"
#include "support/AppFixture.h"
#include "support/DiscImageRead.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using Answer = platform::Prompter::Answer;

namespace {

class BurnWindowTest : public ::testing::Test {
protected:
    QString write(const QString& relative, const QByteArray& content)
    {
        return writeFile(f.dir.filePath(relative), content);
    }
    // Stages the files as "CD Write" does and loads the window for them.
    neroFiddlesCOMForm& window(const std::vector<BurnSource>& files)
    {
        const Staging staging = StageForBurning("US0042", files, {});
        EXPECT_TRUE(staging.error.isEmpty()) << staging.error.toStdString();
        staged = staging.folder;
        auto& w = *f.app->windows.get<neroFiddlesCOMForm>();
        w.valDirPath = staging.folder + '/';
        w.valStudyID = "US0042";
        return w;
    }
    void chooseImageFile(neroFiddlesCOMForm& w)
    {
        w.AvailableDevices->setCurrentIndex(w.AvailableDevices->count() - 1);
        f.prompter.type(iso());
    }
    bool finishes(neroFiddlesCOMForm& w)
    {
        return waitFor([&] { return !w.isBurning(); }, 60000);
    }
    QStringList lines(const neroFiddlesCOMForm& w) { return w.messageLog().split("\r\n"); }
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
    QApplication::setActiveWindow(&w);
    w.AvailableDevices->setFocus();
    for (int presses = 0; presses < 3 && QApplication::focusWidget() != w.Burn; ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.Burn);
    w.close();
}

TEST_F(BurnWindowTest, ABurnWritesTheStudyFolderAndEndsSuccessfully)
{
    const QByteArray still(90000, 's');
    const QByteArray clip(400000, 'c');
    neroFiddlesCOMForm& w =
        window({{write("server/US0042-1.dcm", still), "US0042-1.dcm"}, {write("pacstemp/clip.avi", clip), "clip.avi"}});
    QDir().mkpath(f.dir.filePath("out"));
    chooseImageFile(w);
    w.Burn->click();
    EXPECT_FALSE(w.Burn->isEnabled());
    ASSERT_TRUE(finishes(w));

    const QStringList log = lines(w);
    EXPECT_TRUE(log.contains("Done waiting for media."));
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.mid(log.size() - 3), (QStringList {"", "Burn finished successfully!", ""}));
    EXPECT_EQ(w.edtMessages->toPlainText(), QString(w.messageLog()).replace("\r\n", "\n"));
    EXPECT_TRUE(w.Burn->isEnabled());
    EXPECT_FALSE(w.btnAbort->isEnabled());
    EXPECT_EQ(w.ProgressBar->value(), 0);
    const QMap<QString, QByteArray> expected {
        {"US0042", {}}, {"US0042/US0042-1.dcm", still}, {"US0042/clip.avi", clip}};
    EXPECT_EQ(discread::treeByLibisofs(iso()), expected);
    EXPECT_EQ(discread::treeByOsirrox(iso(), f.dir.path()), expected);

    // The log grows over every burn of the window.
    f.prompter.type(f.dir.filePath("out/again.iso"));
    w.Burn->click();
    ASSERT_TRUE(finishes(w));
    EXPECT_EQ(w.messageLog().count("Burn finished successfully!"), 2);

    w.close();
    EXPECT_FALSE(QFileInfo::exists(staged));
}

TEST_F(BurnWindowTest, AbortAndClosingDuringABurnLeaveNoImageAndNoStaging)
{
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing" : "abort");
        neroFiddlesCOMForm& w = window({{write("big.avi", QByteArray(64 << 20, 'v')), "big.avi"}});
        QDir().mkpath(f.dir.filePath("out"));
        chooseImageFile(w);
        w.Burn->click();
        ASSERT_TRUE(w.isBurning());
        EXPECT_TRUE(w.btnAbort->isEnabled());
        if (closing) {
            w.close();
        } else {
            w.btnAbort->click();
            ASSERT_TRUE(finishes(w));
        }
        const QStringList log = lines(w);
        EXPECT_TRUE(log.contains("Burn finished NOT (6)successfully!")) << w.messageLog().toStdString();
        EXPECT_FALSE(w.messageLog().contains("Burn finished successfully!"));
        EXPECT_TRUE(log.contains("The incomplete image file " + iso() + " was deleted."));
        EXPECT_FALSE(QFileInfo::exists(iso()));
        w.close();
        EXPECT_FALSE(QFileInfo::exists(staged));
    }
}

TEST_F(BurnWindowTest, ADriveThatCannotWriteEndsWithTheNotLine)
{
    neroFiddlesCOMForm& w = window({{write("a.dcm", "a"), "a.dcm"}});
    chooseImageFile(w); // its folder is not there
    w.Burn->click();
    ASSERT_TRUE(finishes(w));
    EXPECT_EQ(lines(w).mid(lines(w).size() - 2), (QStringList {"Burn finished NOT (2)successfully!", ""}));
    EXPECT_TRUE(w.Burn->isEnabled());
}

TEST_F(BurnWindowTest, NothingIsBurnedWithoutFilesADriveOrAnImageFile)
{
    QDir().mkpath(f.dir.filePath("out"));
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
        {"existing image kept",
            [this](neroFiddlesCOMForm& w) {
                chooseImageFile(w);
                f.prompter.answer(Answer::No);
            },
            {"The file " + iso() + " exists. Write over it?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.prompter.clear();
        neroFiddlesCOMForm& w = window({{write("a.dcm", "a"), "a.dcm"}});
        c.prepare(w);
        w.Burn->click();
        EXPECT_FALSE(w.isBurning());
        EXPECT_TRUE(w.Burn->isEnabled());
        EXPECT_TRUE(w.messageLog().isEmpty());
        EXPECT_EQ(f.prompter.messages(), c.messages);
        w.close();
    }
    QFile kept(iso());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep");
}

TEST_F(BurnWindowTest, AnImageFileIsWrittenOverOnlyAfterYes)
{
    QDir().mkpath(f.dir.filePath("out"));
    write("out/disc.iso", "old");
    neroFiddlesCOMForm& w = window({{write("a.dcm", "new"), "a.dcm"}});
    chooseImageFile(w);
    f.prompter.answer(Answer::Yes);
    w.Burn->click();
    ASSERT_TRUE(finishes(w));
    EXPECT_EQ(discread::treeByLibisofs(iso()).value("US0042/a.dcm"), "new");
}
