// What "&Save" reports saved survives a power cut: each copy's data reaches the disk before the copy takes its name,
// and the folder's entries before the rows that record the copies commit. A power cut cannot be staged here, so the
// order of the system calls of a real save is read with strace.

#include "images/ops/ServerSave.h"
#include "platform/Database.h"
#include "support/FilesToSave.h"
#include "support/TracedChild.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char* const kFolderVariable = "TV_DURABLE_SAVE_FOLDER";
// More than one batch of copies.
constexpr int kImages = 300;

QVector<FileToSave> images(const QString& folder)
{
    return filesToSave(folder, QStringLiteral("f"), kImages);
}

platform::DbConfig station(const QString& folder)
{
    platform::DbConfig config;
    config.folder = folder + "/db";
    return config;
}

}

// The save whose system calls are traced, run by the test below.
TEST(DurableSaveChild, DISABLED_Save)
{
    const QString folder = qEnvironmentVariable(kFolderVariable);
    QString error;
    const auto db = platform::Database::open(station(folder), &error);
    ASSERT_TRUE(db) << error.toStdString();
    const QString root = folder + "/server";
    const PreparedFolder prepared = PrepareServerFolder({root, "images", "US", "88", QDate(2026, 12, 15)});
    ASSERT_EQ(prepared.refusal, "");
    ASSERT_EQ(SaveImgVid(*db, {"88", root, "images/US", "PC", "1001"}, prepared.paths, images(folder)), "");
}

TEST(DurableSave, EachCopyIsOnTheDiskBeforeItsNameAndItsFolderBeforeTheRowsCommit)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir().mkpath(folder.filePath("pacstemp")) && QDir().mkpath(folder.filePath("server/images")));
    for (const FileToSave& image : images(folder.path())) {
        QFile file(image.source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(20000, 'x') + image.fileName.toUtf8());
    }
    {
        // The database is made beforehand, so the traced writes to it are the save's.
        QString error;
        ASSERT_TRUE(platform::Database::open(station(folder.path()), &error)) << error.toStdString();
    }

    const QString trace = folder.filePath("trace");
    QString error;
    const QStringList calls = tracedChildCalls("DurableSaveChild.DISABLED_Save",
        "fdatasync,fsync,syncfs,linkat,pwrite64,copy_file_range,write", kFolderVariable, folder.path(), trace, &error);
    ASSERT_FALSE(calls.isEmpty()) << error.toStdString();

    // A copy's data is on the disk once its own flush or a flush of its whole file system follows its last write.
    const QString studyFolder = QRegularExpression::escape(folder.filePath("server/images/US/2026/2026-12-15/88"));
    const QRegularExpression writeData(R"re((?:copy_file_range\(\d+<[^>]*>, NULL, |\bwrite\()(\d+)<)re");
    const QRegularExpression flushData(R"(fdatasync\((\d+)<)");
    const QRegularExpression flushSystem(R"(syncfs\(\d+<)");
    const QRegularExpression link(R"re(linkat\((?:(\d+)<|AT_FDCWD, "/proc/self/fd/(\d+)").*"(f\d+\.dcm)")re");
    const QRegularExpression flushStudyFolder("fsync\\(\\d+<" + studyFolder + ">\\)");
    const QRegularExpression writeRows(R"(pwrite64\(\d+<[^>]*/pacs\.db>)");
    QHash<QString, int> lastWrite, ownFlush;
    int systemFlushed = -1;
    QSet<QString> named;
    int lastNamed = -1;
    int folderFlushed = -1;
    int rowsWritten = -1;
    for (int i = 0; i < calls.size() && rowsWritten < 0; ++i) {
        if (const QRegularExpressionMatch m = writeData.match(calls[i]); m.hasMatch()) {
            lastWrite[m.captured(1)] = i;
        } else if (const QRegularExpressionMatch m = flushData.match(calls[i]); m.hasMatch()) {
            ownFlush[m.captured(1)] = i;
        } else if (flushSystem.match(calls[i]).hasMatch()) {
            systemFlushed = i;
        } else if (const QRegularExpressionMatch m = link.match(calls[i]); m.hasMatch()) {
            const QString fd = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
            const int written = lastWrite.value(fd, -1);
            EXPECT_GE(written, 0) << "no write seen for " << calls[i].toStdString();
            EXPECT_TRUE(ownFlush.value(fd, -1) > written || systemFlushed > written)
                << "named before its data was on the disk: " << calls[i].toStdString();
            lastWrite.remove(fd);
            ownFlush.remove(fd);
            named.insert(m.captured(3));
            lastNamed = i;
        } else if (flushStudyFolder.match(calls[i]).hasMatch()) {
            folderFlushed = i;
        } else if (lastNamed >= 0 && writeRows.match(calls[i]).hasMatch()) {
            rowsWritten = i;
        }
    }
    EXPECT_EQ(named.size(), kImages);
    ASSERT_GE(rowsWritten, 0) << "the rows were not written";
    EXPECT_GT(folderFlushed, lastNamed) << "the folder's entries were not on the disk before the rows";
}
