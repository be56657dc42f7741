/*
 * Tests PrepareServerFolder and SaveImgVid against a database fixture and a temporary disk. SetUp
 * builds a server root holding an images folder, plus a local pacstemp folder that holds the
 * source files. plan() and record() give one folder plan and one row template for study 88, and
 * local() writes a source file. Each save test first prepares a folder, then passes its paths and
 * the files to SaveImgVid, and checks both the copies on disk and the rows in pacs.tblFile. The
 * folder tests check how the year, day and study levels are built, folder creation from several
 * threads at once, and the single refusal message.
 */
#include "images/ops/ServerSave.h"
#include "support/DbFixture.h"
#include "support/QtPrint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <thread>
#include <vector>

namespace {

class ServerSave : public DbFixture {
protected:
    // Every path the tests build lies under this directory, and the directory is removed when the
    // fixture is destroyed.
    QTemporaryDir disk;

    void SetUp() override
    {
        DbFixture::SetUp();
        // A fatal failure in the database setup ends SetUp here, so no folders are made for a
        // fixture that cannot run.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QDir().mkpath(disk.filePath("server/images")));
        ASSERT_TRUE(QDir().mkpath(disk.filePath("pacstemp")));
    }

    // Fields are root, folder, modality, study and date. With 2024-12-31 this gives the relative
    // path "2024/2024-12-31/88" under root/images/US.
    ServerFolderPlan plan(const QDate& date) const { return {disk.filePath("server"), "images", "US", "88", date}; }
    // The row template names the same root as plan() and the folder "images/US", so rows point
    // where the files were copied. The test that changes the root changes both.
    FileRecord record() const { return {"88", disk.filePath("server"), "images/US", "PC", "1001"}; }

    QString local(const QString& name, const QByteArray& content)
    {
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros can only be used in
        // functions returning void.
        const QString path = disk.filePath("pacstemp/" + name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
};

}

TEST_P(ServerSave, TheYearAndDayLevelsComeFromOneDate)
{
    // December 31 shows that the year level and the day level are taken from the same date.
    const PreparedFolder prepared = PrepareServerFolder(plan(QDate(2024, 12, 31)));
    EXPECT_TRUE(prepared.refusal.isEmpty()) << prepared.refusal.toStdString();
    EXPECT_EQ(prepared.paths.strFileDir, "2024/2024-12-31/88");
    EXPECT_EQ(prepared.paths.strServerDir, disk.filePath("server/images/US/2024/2024-12-31/88"));
    EXPECT_TRUE(QFileInfo(prepared.paths.strServerDir).isDir());
}

// Stations making the same new day's folders at once: a level another one made between the look and the make is
// taken as it is.
TEST(ServerFolders, StationsMakingTheSameNewFoldersAtOnceAllGetThem)
{
    // Days run from Jan 2 to Mar 1 2024, so each pass races 8 threads on a new day folder under a
    // shared year folder.
    constexpr int kStations = 8;
    QTemporaryDir disk;
    ASSERT_TRUE(QDir().mkpath(disk.filePath("server/images")));
    for (int day = 1; day <= 60; ++day) {
        const ServerFolderPlan plan {disk.filePath("server"), "images", "US", "88", QDate(2024, 1, 1).addDays(day)};
        std::vector<QString> refusals(kStations);
        std::vector<std::thread> stations;
        for (int i = 0; i < kStations; ++i)
            stations.emplace_back([&, i] { refusals[size_t(i)] = PrepareServerFolder(plan).refusal; });
        for (std::thread& t : stations)
            t.join();
        for (const QString& refusal : refusals)
            ASSERT_EQ(refusal, "") << plan.date.toString(Qt::ISODate).toStdString();
    }
}

// A root where no folder can be made gives one message, naming the level and the cause.
TEST(ServerFolders, AServerFolderThatCannotTakeFoldersGivesOneMessage)
{
    QTemporaryDir disk;
    // A plain file named "images" sits where the folder is expected, so the images/US level cannot
    // be made.
    QFile(disk.filePath("images")).open(QIODevice::WriteOnly);
    const PreparedFolder prepared = PrepareServerFolder({disk.path(), "images", "US", "88", QDate(2024, 3, 5)});
    EXPECT_TRUE(prepared.refusal.endsWith(". Check " + disk.filePath("images/US") + ". Nothing was saved."))
        << prepared.refusal.toStdString();
    // A single "Check" shows the failure is reported once, not once for each level.
    EXPECT_EQ(prepared.refusal.count("Check"), 1);
}

TEST_P(ServerSave, NoServerRootIsRefusedBeforeAnyFolderIsMade)
{
    ServerFolderPlan noRoot = plan(QDate(2024, 3, 5));
    // A root of a single space is expected to be refused, leaving strServerDir empty.
    noRoot.serverName = " ";
    const PreparedFolder prepared = PrepareServerFolder(noRoot);
    EXPECT_FALSE(prepared.refusal.isEmpty());
    EXPECT_TRUE(prepared.paths.strServerDir.isEmpty());
}

TEST_P(ServerSave, SavesOnTwoDaysKeepEachRowsOwnDateFolder)
{
    const PreparedFolder first = PrepareServerFolder(plan(QDate(2024, 3, 5)));
    EXPECT_EQ(SaveImgVid(db(), record(), first.paths, {{local("a.dcm", "a"), "a.dcm"}}), "");
    const PreparedFolder second = PrepareServerFolder(plan(QDate(2024, 3, 6)));
    EXPECT_EQ(SaveImgVid(db(), record(), second.paths, {{local("b.dcm", "b"), "b.dcm"}}), "");

    // Ordering by file_id keeps the rows in the order they were saved.
    const platform::SqlResult rows = db().query("SELECT filedir, filename FROM pacs.tblFile ORDER BY file_id");
    ASSERT_EQ(rows.rows.size(), 2);
    EXPECT_EQ(rows.text(0, "filedir"), "2024/2024-03-05/88");
    EXPECT_EQ(rows.text(1, "filedir"), "2024/2024-03-06/88");
    EXPECT_TRUE(QFile::exists(first.paths.strServerDir + "/a.dcm"));
    EXPECT_TRUE(QFile::exists(second.paths.strServerDir + "/b.dcm"));
}

// A save that failed part way and is repeated after the server root was changed (the first one full) stores every
// file in the new root: each stored file there gets its own row, and the rows of the first root stay.
TEST_P(ServerSave, ASaveRepeatedIntoAnotherServerRootRecordsEachFileStoredThere)
{
    ASSERT_TRUE(QDir().mkpath(disk.filePath("second/images")));
    const QVector<FileToSave> files {{local("a.dcm", "a"), "a.dcm"}, {local("b.dcm", "b"), "b.dcm"}};
    const PreparedFolder first = PrepareServerFolder(plan(QDate(2024, 3, 5)));
    // gone.dcm is never written, so this save is expected to fail after a.dcm. The result below
    // shows a.dcm still got a row under the first root.
    const QString failed =
        SaveImgVid(db(), record(), first.paths, {files[0], {disk.filePath("pacstemp/gone.dcm"), "c.dcm"}});
    EXPECT_TRUE(failed.startsWith(kCannotWrite)) << failed.toStdString();

    ServerFolderPlan secondPlan = plan(QDate(2024, 3, 5));
    secondPlan.serverName = disk.filePath("second");
    FileRecord secondRecord = record();
    secondRecord.serverName = secondPlan.serverName;
    const PreparedFolder second = PrepareServerFolder(secondPlan);
    // The repeat passes both files again, with a record and plan that name the second root.
    EXPECT_EQ(SaveImgVid(db(), secondRecord, second.paths, files), "");

    const platform::SqlResult rows =
        db().query("SELECT server_name, filename FROM pacs.tblFile ORDER BY server_name, filename");
    QStringList recorded;
    for (int i = 0; i < rows.rows.size(); ++i)
        recorded << rows.text(i, "server_name") + ' ' + rows.text(i, "filename");
    // Expected rows: a and b under the second root, plus a under the first root from the failed
    // save.
    EXPECT_EQ(recorded,
        (QStringList {disk.filePath("second") + " a.dcm", disk.filePath("second") + " b.dcm",
            disk.filePath("server") + " a.dcm"}));
    EXPECT_TRUE(QFile::exists(second.paths.strServerDir + "/a.dcm"));
    EXPECT_TRUE(QFile::exists(second.paths.strServerDir + "/b.dcm"));
}

TEST_P(ServerSave, NothingIsCopiedOrRecordedWithoutAPreparedFolder)
{
    // Default-constructed paths have an empty strServerDir. The expected result is kCannotWrite
    // and no rows.
    const QString failure = SaveImgVid(db(), record(), {}, {{local("a.dcm", "a"), "a.dcm"}});
    EXPECT_TRUE(failure.startsWith(kCannotWrite)) << failure.toStdString();
    EXPECT_TRUE(db().query("SELECT file_id FROM pacs.tblFile").rows.isEmpty());
}

TEST_P(ServerSave, ALongSaveStopsAtItsFailedFileWithARowForEachFileBeforeIt)
{
    // Long enough that the copying runs ahead of the rows; failures at the start, around a batch of copies, at the
    // end, or none.
    constexpr int kFiles = 40;
    // The failing index sets where the save breaks: 0, 15, 16, the last file, or -1 for no
    // failure.
    for (const int failing : {0, 15, 16, kFiles - 1, -1}) {
        SCOPED_TRACE(failing);
        // A separate trans number per case ("L1", "L16", "L17", "L40", "L0") keeps each case's
        // folder and rows apart.
        const QString transNo = QStringLiteral("L%1").arg(failing + 1);
        ServerFolderPlan folderPlan = plan(QDate(2024, 3, 15));
        folderPlan.transNo = transNo;
        const PreparedFolder prepared = PrepareServerFolder(folderPlan);
        ASSERT_TRUE(prepared.refusal.isEmpty()) << prepared.refusal.toStdString();
        QVector<FileToSave> files;
        QStringList expected;
        for (int i = 0; i < kFiles; ++i) {
            // Zero-padded indexes make name order equal index order, which matches both QDir's
            // default name sort and ORDER BY filename.
            const QString name = QStringLiteral("%1-%2.dcm").arg(transNo).arg(i, 2, 10, QLatin1Char('0'));
            // The failing slot points at a file that is never written, so the copy of that file is
            // expected to fail.
            const QString source = i == failing ? disk.filePath("pacstemp/missing.dcm") : local(name, name.toUtf8());
            files.push_back({source, name});
            // Only files before the failing one are expected, or all of them when failing is -1.
            if (failing < 0 || i < failing)
                expected << name;
        }
        FileRecord rowValues = record();
        rowValues.transNo = transNo;

        const QString failure = SaveImgVid(db(), rowValues, prepared.paths, files);
        if (failing < 0)
            EXPECT_EQ(failure, "");
        else
            EXPECT_TRUE(failure.startsWith(kCannotWrite + " ") && failure.contains("missing.dcm")) << failure.toStdString();
        // QDir::Hidden also lists hidden files, so a leftover temporary copy would break the
        // comparison.
        EXPECT_EQ(QDir(prepared.paths.strServerDir).entryList(QDir::Files | QDir::Hidden), expected);
        QStringList recorded;
        for (const QVariantList& row :
            db().query("SELECT filename FROM pacs.tblFile WHERE trans_no = ? ORDER BY filename", {transNo}).rows)
            recorded << row.value(0).toString();
        EXPECT_EQ(recorded, expected);
        for (const QString& name : expected) {
            QFile stored(prepared.paths.strServerDir + '/' + name);
            ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
            // Each stored file must hold exactly its own name as bytes, the content local() wrote.
            EXPECT_EQ(stored.readAll(), name.toUtf8());
        }
    }
}

TV_DB_TEST_SUITE(ServerSave);
