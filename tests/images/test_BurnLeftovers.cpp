/*
 * Tests the cleanup of burn leftovers and the remembered image folder, using a scratch folder
 * whose "tmp" subfolder serves as the temporary folder. Each cleanup test backdates chosen files
 * to before a start time. It then checks that only the program's staging copies and partial images
 * from an ended run are removed. The last test checks that the image folder setting survives a
 * fresh read of the settings file.
 */
#include "images/ops/BurnLeftovers.h"
#include "images/ops/BurnStaging.h"

#include "platform/SettingsStore.h"
#include "support/DiscImageRead.h"
#include "support/PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/time.h>

namespace {

class BurnLeftoversTest : public ::testing::Test {
protected:
    QStringList left(const QString& relative)
    {
        // Hidden is needed because partial images start with a dot and would otherwise not be
        // listed.
        return QDir(dir.filePath(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // A file or folder whose last change was at the given time.
    void dated(const QString& path, const QDateTime& when)
    {
        // Sets both the access and modification times to the same whole second.
        const timeval times[2] = {{time_t(when.toSecsSinceEpoch()), 0}, {time_t(when.toSecsSinceEpoch()), 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0) << path.toStdString();
    }

    QTemporaryDir dir;
    // Declared after dir, so dir exists before temp is built from its path.
    PrivateTemp temp {dir.filePath("tmp")};
};

}

// What a run that ended left goes; what a burn still running (written since) and the user's own files stay.
TEST_F(BurnLeftoversTest, OnlyTheProgramsLeftoversOfARunThatEndedAreRemoved)
{
    // Anything written after this moment counts as belonging to a burn still running.
    const QDateTime started = QDateTime::currentDateTime();
    const Staging killed = StageForBurning("US1", {{writeFile(dir.filePath("a.dcm"), "a"), "a.dcm"}}, {});
    const Staging running = StageForBurning("US2", {{dir.filePath("a.dcm"), "a.dcm"}}, {});
    ASSERT_EQ(killed.error + running.error, "");
    // Backdates the killed staging folder's parent, so only that one looks older than the start;
    // running's parent stays newer.
    dated(QFileInfo(killed.folder).absolutePath(), started.addSecs(-60));
    QDir().mkpath(dir.filePath("tmp/someone-elses"));
    // Old but not named like the program's staging, so it must survive.
    dated(dir.filePath("tmp/someone-elses"), started.addSecs(-60));

    writeFile(dir.filePath("images/.US1.iso.1f2e.part"), "cut");
    dated(dir.filePath("images/.US1.iso.1f2e.part"), started.addSecs(-60));
    writeFile(dir.filePath("images/.US2.iso.3c4d.part"), "being written");
    writeFile(dir.filePath("images/US0.iso"), "the user's");
    // Old too, but a finished image rather than a .part file, so it stays.
    dated(dir.filePath("images/US0.iso"), started.addSecs(-60));

    RemoveBurnLeftovers(dir.filePath("images"), started);
    EXPECT_EQ(left("tmp"), (QStringList {"someone-elses", QFileInfo(QFileInfo(running.folder).absolutePath()).fileName()}));
    EXPECT_TRUE(QFileInfo::exists(running.folder + "/a.dcm"));
    EXPECT_EQ(left("images"), (QStringList {".US2.iso.3c4d.part", "US0.iso"}));
}

// The temporary folder is shared by every program on the station: the staging copy of a program started earlier
// and still burning stays, that of one which has ended goes.
TEST_F(BurnLeftoversTest, AStagingCopyStaysWhileTheProgramThatMadeItRuns)
{
    QProcess running;
    // A live process whose pid names a staging folder.
    running.start("sleep", {"60"});
    ASSERT_TRUE(running.waitForStarted());
    QProcess ended;
    ended.start("true", {});
    // Its pid now belongs to a process that has ended.
    ASSERT_TRUE(ended.waitForFinished());
    const QDateTime started = QDateTime::currentDateTime();
    const QString ofRunning = dir.filePath("tmp/talvinorex-burn-%1-Ab12Cd").arg(running.processId());
    const QString ofEnded = dir.filePath("tmp/talvinorex-burn-%1-Ef34Gh").arg(ended.processId());
    for (const QString& folder : {ofRunning, ofEnded}) {
        writeFile(folder + "/US1/a.dcm", "staged");
        // Both are dated before the start, so only whether the pid is alive separates them.
        dated(folder, started.addSecs(-60));
    }
    RemoveBurnLeftovers({}, started);
    EXPECT_TRUE(QFileInfo::exists(ofRunning + "/US1/a.dcm"));
    EXPECT_FALSE(QFileInfo::exists(ofEnded));
    // Stops the sleep so it does not outlive the test.
    running.kill();
    running.waitForFinished();
}

TEST_F(BurnLeftoversTest, TheImageFolderReadsBackAsItWasRemembered)
{
    platform::SettingsStore settings(dir.filePath("settings"));
    EXPECT_EQ(LastImageFolder(settings), "");
    const QString folder = dir.filePath("Bilder für CD/Übung");
    EXPECT_EQ(RememberImageFolder(settings, folder), "");
    // A second store reading the same file shows the value was written out, with spaces and
    // non-ASCII letters intact.
    EXPECT_EQ(LastImageFolder(platform::SettingsStore(dir.filePath("settings"))), folder);
}
