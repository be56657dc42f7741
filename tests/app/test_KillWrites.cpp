// Each write path is killed (SIGKILL) at random moments in a child process; afterwards every transaction is whole
// and everything the child was told was saved is there.

#include "capture/ops/StillCapture.h"
#include "images/ops/FileDelete.h"
#include "platform/Database.h"
#include "platform/DicomImage.h"
#include "platform/DurableFiles.h"
#include "refdata/ops/WorklistAccept.h"
#include "support/Dates.h"
#include "support/KillRounds.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const unsigned kSeed = 20261215;

std::unique_ptr<platform::Database> openStation(const QString& folder)
{
    QString error;
    platform::DbConfig config;
    config.folder = folder;
    auto db = platform::Database::open(config, &error);
    if (!db)
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(folder), qPrintable(error));
    return db;
}

// The numbers after a one-letter prefix that a column holds.
QSet<int> numbersIn(platform::Database& db, const QString& column, const QString& table)
{
    const platform::SqlResult r = db.query(QStringLiteral("SELECT %1 AS id FROM %2").arg(column, table));
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    QSet<int> numbers;
    for (int i = 0; i < r.rows.size(); ++i)
        numbers.insert(r.text(i, "id").mid(1).toInt());
    return numbers;
}

int largest(const QSet<int>& numbers)
{
    return numbers.isEmpty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
}

}

// The worklist hand-over writes the patient and the exam into one file and the doctor into another.
TEST(KillChild, DISABLED_WorklistHandOver)
{
    const auto db = openStation(killChildFolder());
    ASSERT_TRUE(db);
    int n = std::max(largest(numbersIn(*db, "patient_id", "pacs.tblPatient")),
                     largest(numbersIn(*db, "DoctorID", "build_file.tbcoDoctor")));
    killChildReady();
    for (;;) {
        const QString id = QString::number(++n);
        const QStringList row = {"A" + id, "P" + id, "DOE^JANE", "F", shownDate(1980, 3, 14), "D" + id + "^HOUSE^GREG",
            "US", "E" + id, "ABDOMEN", shownDate(2005, 12, 25), "", ""};
        const worklist::Accepted a =
            worklist::accept(*db, row, {"P" + id, "DOE", "JANE", "", shownDate(1980, 3, 14), "F"}, "1001");
        if (!a.ok())
            std::fprintf(stderr, "hand-over refused: %s\n", qPrintable(a.message));
        else
            killChildSaved(id);
    }
}

TEST(KillWrites, AWorklistHandOverSpanningTwoFilesIsWholeOrAbsent)
{
    QTemporaryDir folder;
    runKillRounds("KillChild.DISABLED_WorklistHandOver", folder.path(), 25, kSeed, [&](const QStringList& reported) {
        const auto db = openStation(folder.path());
        ASSERT_TRUE(db);
        const QSet<int> patients = numbersIn(*db, "patient_id", "pacs.tblPatient");
        ASSERT_EQ(patients, numbersIn(*db, "exam_id", "pacs.tblExam"));
        ASSERT_EQ(patients, numbersIn(*db, "DoctorID", "build_file.tbcoDoctor"));
        for (const QString& id : reported)
            ASSERT_TRUE(patients.contains(id.toInt())) << "reported saved, then lost: " << id.toStdString();
    });
}

// Stills are written under a hidden name and named when whole; what a kill leaves half written goes at the next
// start, and nothing under a still's name is cut short.
TEST(KillChild, DISABLED_Stills)
{
    const QString folder = killChildFolder();
    QImage frame(1280, 960, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    OpenStudy study;
    study.transNo = QStringLiteral("88");
    short counter = 0;
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    killChildReady();
    for (;;) {
        const StillFiles files = nextStillFiles(folder, study.transNo, stamp, counter);
        ASSERT_EQ(CaptureStillFile(frame, study, QString(), files).error, "");
        killChildSaved(files.dcmName);
    }
}

TEST(KillWrites, AKilledStillLeavesNoPartOfItAfterTheNextStart)
{
    QTemporaryDir folder;
    QStringList saved;
    runKillRounds("KillChild.DISABLED_Stills", folder.path(), 10, kSeed, [&](const QStringList& reported) {
        saved << reported;
        // The next start clears what the killed run left.
        platform::removeStalePartials(folder.path(), QDateTime::currentDateTime().addSecs(1));
        const QDir dir(folder.path());
        EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden).filter(".part"), QStringList());
        for (const QString& name : dir.entryList(QDir::Files)) {
            platform::DicomImage image;
            EXPECT_TRUE(image.read(dir.filePath(name)).ok()) << "cut short: " << name.toStdString();
        }
        for (const QString& still : saved)
            EXPECT_TRUE(dir.exists(still)) << "lost: " << still.toStdString();
    }, 1000);
}

// Delete sets the stored file aside, deletes its record, then removes the file: a kill between leaves a record
// whose file is set aside (the next delete of that record finishes it) or a hidden file whose record is gone,
// never a record whose file is gone.
TEST(KillChild, DISABLED_Delete)
{
    const QString folder = killChildFolder();
    const auto db = openStation(folder);
    ASSERT_TRUE(db);
    const QDir server(folder + "/server");
    ASSERT_TRUE(server.mkpath("."));
    const QString run = QString::number(QCoreApplication::applicationPid());
    killChildReady();
    for (int n = 0;; ++n) {
        const QString name = QStringLiteral("%1-%2.dcm").arg(run).arg(n);
        QFile file(server.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray(64 * 1024, 'x')) > 0 && file.flush());
        file.close();
        ASSERT_TRUE(db->exec("INSERT INTO pacs.tblFile (trans_no, filename) VALUES ('88', ?)", {name}).ok());
        const QString id = db->query("SELECT file_id FROM pacs.tblFile WHERE filename = ?", {name}).text(0, "file_id");
        const FileDeleted deleted = DeleteStoredImage(*db, server.filePath(name), id);
        ASSERT_TRUE(deleted.rowGoes && deleted.message.isEmpty()) << deleted.message.toStdString();
        killChildSaved(name);
    }
}

TEST(KillWrites, AKilledDeleteLeavesNoRecordWithoutItsFile)
{
    QTemporaryDir folder;
    const QDir server(folder.filePath("server"));
    runKillRounds("KillChild.DISABLED_Delete", folder.path(), 25, kSeed, [&](const QStringList& reported) {
        const auto db = openStation(folder.path());
        ASSERT_TRUE(db);
        for (const QString& name : reported) {
            EXPECT_FALSE(server.exists(name)) << "reported deleted, file still there: " << name.toStdString();
            EXPECT_TRUE(db->query("SELECT file_id FROM pacs.tblFile WHERE filename = ?", {name}).empty())
                << "reported deleted, record still there: " << name.toStdString();
        }
        const platform::SqlResult records = db->query("SELECT file_id, filename FROM pacs.tblFile");
        ASSERT_TRUE(records.ok()) << records.error.toStdString();
        for (int i = 0; i < records.rows.size(); ++i) {
            const QString path = server.filePath(records.text(i, "filename"));
            if (QFile::exists(path))
                continue;
            // Set aside by the killed delete: this delete finishes it, finding no file missing.
            const FileDeleted deleted = DeleteStoredImage(*db, path, records.text(i, "file_id"));
            EXPECT_TRUE(deleted.rowGoes && deleted.message.isEmpty())
                << "a record without its file: " << path.toStdString() << " " << deleted.message.toStdString();
        }
        // What a kill left set aside after the record went is a hidden file of a delete that was done.
        for (const QString& aside : server.entryList({".*.deleting"}, QDir::Files | QDir::Hidden)) {
            const QString name = aside.mid(1).section('.', 0, -3);
            EXPECT_TRUE(db->query("SELECT file_id FROM pacs.tblFile WHERE filename = ?", {name}).empty())
                << "set aside with its record: " << aside.toStdString();
        }
    });
}
