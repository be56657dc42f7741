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

// Sending a file to the disk while it is written changes nothing in it, and a file that is not there is not made.
TEST(DurableFiles, WritebackWhileWritingKeepsEveryByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.avi");
    QByteArray written;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        platform::WritebackAhead writeback(path);
        for (int piece = 0; piece < 40; ++piece) {
            const QByteArray bytes(300 * 1024, char('a' + piece % 26));
            ASSERT_EQ(file.write(bytes), bytes.size());
            ASSERT_TRUE(file.flush());
            writeback.written(bytes.size());
            written += bytes;
        }
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), written);

    platform::WritebackAhead none(dir.filePath("missing"));
    none.written(64 << 20);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
}
