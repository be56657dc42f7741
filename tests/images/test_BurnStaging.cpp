/*
 * Checks the burn staging helpers. StageForBurning copies each source file, under its disc name,
 * into a folder named by the accession inside a fresh private folder of the temporary area, and
 * returns that folder, an error, or notes on renamed files. RemoveStaging deletes a staged folder,
 * and also the private folder above it when staging made it. StagedDisc turns a staged folder into
 * a disc layout. Each test points the temporary area at a folder of its own through PrivateTemp,
 * so privateFolders shows exactly what staging left behind.
 */
#include "images/ops/BurnStaging.h"

#include "support/DiscImageRead.h"
#include "support/PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Staging goes to the system's temporary folder: here one of the test's own, so parallel tests do not meet.
class BurnStagingTest : public ::testing::Test {
protected:
    // Lists the subfolders of the test's temporary area. Each staging call makes one, so an empty
    // list means every staging was removed.
    QStringList privateFolders() { return QDir(dir.filePath("tmp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

    QString write(const QString& relative, const QByteArray& content)
    {
        return writeFile(dir.filePath(relative), content);
    }
    QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    // StageForBurning looks for the player program here. The folder stays absent unless a test
    // writes into it.
    QString dataFolder() { return dir.filePath("data"); }

    QTemporaryDir dir;
    // Built from dir, which is declared above it and so is constructed first; the order of these
    // two members must stay as it is.
    PrivateTemp temp {dir.filePath("tmp")};
};

}

TEST_F(BurnStagingTest, SavedAndNewFilesAreStagedInAPrivateFolderNamedByTheAccession)
{
    const QString saved = write("server/images/US/2026/2026-12-15/US7/US7-1.dcm", "saved");
    const QString fresh = write("pacstemp/US7-2.avi", "new");
    // The sources lie in two unrelated folders. Each pair gives the file to copy and the name it
    // takes on the disc.
    const Staging staging = StageForBurning("US7", {{saved, "US7-1.dcm"}, {fresh, "US7-2.avi"}}, dataFolder());
    ASSERT_TRUE(staging.error.isEmpty()) << staging.error.toStdString();
    EXPECT_EQ(QFileInfo(staging.folder).fileName(), "US7");
    // The accession folder sits one level inside the single private folder, and is its only
    // content.
    EXPECT_EQ(QFileInfo(staging.folder).path(), dir.filePath("tmp/" + privateFolders().value(0)));
    EXPECT_TRUE(privateFolders().value(0).startsWith("talvinorex-burn-"));
    EXPECT_EQ(QDir(staging.folder).entryList(QDir::Files), (QStringList {"US7-1.dcm", "US7-2.avi"}));
    EXPECT_EQ(read(staging.folder + "/US7-1.dcm"), "saved");
    EXPECT_EQ(read(staging.folder + "/US7-2.avi"), "new");
    EXPECT_TRUE(staging.notes.isEmpty());

    // A trailing separator is accepted, and the private folder above is still removed.
    RemoveStaging(staging.folder + '/');
    EXPECT_TRUE(privateFolders().isEmpty());
}

TEST_F(BurnStagingTest, ALaterFileOfTheSameNameIsStagedUnderADistinctName)
{
    const QString a = write("one/x.dcm", "first");
    const QString b = write("two/x.dcm", "second");
    const QString c = write("three/x.dcm", "third");
    const QString taken = write("four/x-2.dcm", "fourth");
    // Order matters here. x-2.dcm is claimed by the second entry before the repeats arrive, so the
    // first repeat skips on to x-3 and the next to x-4.
    const Staging staging = StageForBurning("US7", {{a, "x.dcm"}, {taken, "x-2.dcm"}, {b, "x.dcm"}, {c, "x.dcm"}}, {});
    ASSERT_TRUE(staging.error.isEmpty()) << staging.error.toStdString();
    EXPECT_EQ(read(staging.folder + "/x.dcm"), "first");
    EXPECT_EQ(read(staging.folder + "/x-2.dcm"), "fourth");
    EXPECT_EQ(read(staging.folder + "/x-3.dcm"), "second");
    EXPECT_EQ(read(staging.folder + "/x-4.dcm"), "third");
    // There is one note per renamed file, naming its source and its new name. The first x.dcm and
    // the x-2.dcm kept under its own name get none.
    ASSERT_EQ(staging.notes.size(), 2);
    EXPECT_TRUE(staging.notes[0].contains(b) && staging.notes[0].contains("x-3.dcm")) << staging.notes[0].toStdString();
    RemoveStaging(staging.folder);
}

TEST_F(BurnStagingTest, ThePlayerProgramGoesAlongOnlyWhenItIsThere)
{
    const QString still = write("a.dcm", "a");
    const Staging without = StageForBurning("US7", {{still, "a.dcm"}}, dataFolder());
    EXPECT_EQ(QDir(without.folder).entryList(QDir::Files), QStringList {"a.dcm"});
    write("data/Xvid.exe", "player");
    // Staging the same accession a second time gives a separate private folder, so the earlier
    // staging is left as it was.
    const Staging with = StageForBurning("US7", {{still, "a.dcm"}}, dataFolder());
    EXPECT_EQ(
        QDir(with.folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase), (QStringList {"a.dcm", "Xvid.exe"}));
    EXPECT_NE(with.folder, without.folder);
    RemoveStaging(without.folder);
    RemoveStaging(with.folder);
}

TEST_F(BurnStagingTest, NothingIsStagedWhenAFileOrTheAccessionCannotBeUsed)
{
    const QString still = write("a.dcm", "a");
    const struct {
        QString accession;
        std::vector<BurnSource> files;
        QString named;
    } cases[] = {
        {"US7", {{still, "a.dcm"}, {dir.filePath("gone.dcm"), "gone.dcm"}}, dir.filePath("gone.dcm")},
        {"US7", {{still, "../a.dcm"}}, "../a.dcm"},
        {"../US7", {{still, "a.dcm"}}, "../US7"},
        {"", {{still, "a.dcm"}}, "accession"},
    };
    // Each case fails a different check: a missing source, a disc name leading out of the folder,
    // an accession leading out, and an empty accession, which the error names by the word
    // "accession".
    for (const auto& c : cases) {
        const Staging staging = StageForBurning(c.accession, c.files, {});
        EXPECT_TRUE(staging.folder.isEmpty());
        EXPECT_TRUE(staging.error.contains(c.named)) << staging.error.toStdString();
    }
    // Even the first case, whose first file exists and could be copied, leaves no private folder
    // behind.
    EXPECT_TRUE(privateFolders().isEmpty());
}

TEST_F(BurnStagingTest, RemovingLeavesAFolderItDidNotMakeAround)
{
    const QString folder = dir.filePath("mine/US7");
    write("mine/US7/a.dcm", "a");
    // This folder has no private staging folder above it, so only the folder itself goes.
    RemoveStaging(folder);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("mine")));
}

TEST_F(BurnStagingTest, TheDiscHoldsTheStagedFilesButNoSubfolders)
{
    write("stage/US7/a.dcm", "a");
    write("stage/US7/b.avi", "b");
    write("stage/US7/sub/c.dcm", "c");
    // Only the files directly inside the staged folder become disc files, a before b. The
    // subfolder and its file are left off.
    const platform::DiscLayout disc = StagedDisc(dir.filePath("stage/US7/"), "US7");
    // The volume ID is fixed and does not depend on the accession.
    EXPECT_EQ(disc.volumeId, "TevRan_PACS");
    EXPECT_EQ(disc.folderName, "US7");
    ASSERT_EQ(disc.files.size(), 2u);
    EXPECT_EQ(disc.files[0].name, "a.dcm");
    EXPECT_EQ(disc.files[0].sourcePath, dir.filePath("stage/US7/a.dcm"));
    EXPECT_EQ(disc.files[1].name, "b.avi");
}
