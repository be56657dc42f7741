#include "platform/DurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A start removes only the program's own partial files that a run before it left: not another station's copy in
// progress, and nothing else of the folder.
TEST(DurableFiles, OnlyTheProgramsOwnPartialFilesOfAnEarlierRunAreRemoved)
{
    QTemporaryDir dir;
    const QDateTime started = QDateTime::currentDateTime();
    const struct {
        const char* name;
        int secondsBeforeStart;
        bool removed;
    } files[] = {
        {".save-0a1b2c3d.part", 60, true},                // a copy into a server folder
        {".88-1234-1.dcm.9d417e956026dc0e.part", 60, true}, // a still
        {".88-1234.avi.17aa.part", 3600, true},            // a clip
        {".save-0a1b2c3e.part", -5, false},               // another station's copy, begun after this start
        {"88-1234-1.dcm", 60, false},
        {".keep.part", 60, false},                          // not one of ours
        {"notes.part", 60, false},
    };
    for (const auto& f : files) {
        QFile file(dir.filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();
        ASSERT_TRUE(file.setFileTime(started.addSecs(-f.secondsBeforeStart), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(platform::removeStalePartials(dir.path(), started), 3);
    for (const auto& f : files)
        EXPECT_EQ(QFile::exists(dir.filePath(f.name)), !f.removed) << f.name;
}

TEST(DurableFiles, ARenameIntoPlaceKeepsTheContentAndLeavesNoPartialName)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("a.dcm");
    const QString partial = platform::partialNameFor(target);
    EXPECT_TRUE(QFileInfo(partial).fileName().startsWith(".a.dcm."));
    EXPECT_TRUE(partial.endsWith(".part"));
    {
        QFile file(partial);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("pixels");
    }
    ASSERT_EQ(platform::renameDurably(partial, target), "");
    EXPECT_FALSE(QFile::exists(partial));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "pixels");
    EXPECT_NE(platform::renameDurably(dir.filePath("missing"), target), "");
}
