// Each write path is killed (SIGKILL) at random moments in a child process; afterwards every transaction is whole
// and everything the child was told was saved is there.

#include "capture/ops/StillCapture.h"
#include "core/ops/InterpretationStore.h"
#include "core/ops/TransactionStore.h"
#include "images/ops/BurnLeftovers.h"
#include "images/ops/BurnStaging.h"
#include "images/ops/FileDelete.h"
#include "images/ops/ServerSave.h"
#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"
#include "platform/ClipEncoder.h"
#include "platform/DiscBurn.h"
#include "platform/Database.h"
#include "platform/DicomImage.h"
#include "platform/DurableFiles.h"
#include "refdata/ops/WorklistAccept.h"
#include "viewer/ops/ExportAll.h"
#include "viewer/ops/ViewerImages.h"
#include "support/Dates.h"
#include "support/DbFixture.h"
#include "support/DemuxedClip.h"
#include "support/DicomChecks.h"
#include "support/DicomPeers.h"
#include "support/DiscImageRead.h"
#include "support/FilesToSave.h"
#include "support/KillRounds.h"
#include "support/StudyStills.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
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

// The database as the next start finds it, opened afresh.
std::unique_ptr<platform::Database> reopen(const platform::DbConfig& config)
{
    QString error;
    auto db = platform::Database::open(config, &error);
    EXPECT_TRUE(db) << error.toStdString();
    return db;
}

// The hidden partial names a kill left in a folder, once the next start has cleared the program's own.
QStringList partialsAfterTheNextStart(const QString& folder)
{
    platform::removeStalePartials(folder, QDateTime::currentDateTime().addSecs(1));
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(QRegularExpression("^\\."));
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

namespace {

constexpr int kExportImages = 16;

// The export folders of the kill rounds, one per export, numbered from 1.
QString exportFolder(const QString& folder, int n)
{
    return QStringLiteral("%1/cd%2").arg(folder).arg(n);
}

// An export under its final names is whole: a DICOMDIR listing every image, each of which reads.
void expectWholeExport(const QString& folder)
{
    ASSERT_TRUE(QFile::exists(folder + "/DICOMDIR")) << folder.toStdString();
    EXPECT_EQ(listedFiles(folder + "/DICOMDIR").size(), kExportImages) << folder.toStdString();
    const QDir images(folder + "/IMAGES");
    EXPECT_EQ(images.entryList(QDir::Files).size(), kExportImages) << folder.toStdString();
    for (const QString& name : images.entryList(QDir::Files)) {
        platform::DicomImage image;
        EXPECT_TRUE(image.read(images.filePath(name)).ok()) << "cut short: " << name.toStdString();
    }
}

}

// "Export All" of a viewer's stills into one new folder after another.
TEST(KillChild, DISABLED_Exports)
{
    const QString folder = killChildFolder();
    ViewerImages images;
    OpenStudy study = stillsStudy();
    ASSERT_TRUE(addStudyStills(images, study, kExportImages, QSize(320, 240)));
    const qint64 run = QCoreApplication::applicationPid();
    killChildReady();
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("cd%1-%2").arg(run).arg(n);
        const ExportAllResult result = exportAll(images, folder + '/' + name);
        ASSERT_EQ(result.error, "");
        killChildSaved(name);
    }
}

// A killed export leaves what it wrote whole under its names or not at all; the half-written files it leaves under
// hidden names are removed by the next export there, or by "Replace", which the user answers for a folder that
// holds an export. Each folder goes once checked, so the rounds take little disk.
TEST(KillWrites, AKilledExportLeavesNoPartAfterTheNextExportOrReplaceThere)
{
    QTemporaryDir folder;
    int round = 0;
    runKillRounds("KillChild.DISABLED_Exports", folder.path(), 20, kSeed, [&](const QStringList& reported) {
        ++round;
        for (const QString& name : reported) {
            expectWholeExport(folder.filePath(name));
            QDir(folder.filePath(name)).removeRecursively();
        }
        for (const QString& name : QDir(folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString cut = folder.filePath(name);
            if (QFile::exists(cut + "/DICOMDIR"))
                expectWholeExport(cut);
            const bool replace = round % 2 == 0;
            if (replace) {
                EXPECT_EQ(removeExport(cut), "");
            } else {
                ViewerImages images;
                OpenStudy study = stillsStudy();
                ASSERT_TRUE(addStudyStills(images, study, kExportImages));
                ASSERT_EQ(exportAll(images, cut).error, "");
                expectWholeExport(cut);
            }
            const QStringList hidden = QDir(cut).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\."))
                + QDir(cut + "/IMAGES").entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\."));
            EXPECT_EQ(hidden, QStringList()) << (replace ? "after Replace: " : "after the next export: ")
                                             << name.toStdString();
            QDir(cut).removeRecursively();
        }
    }, 1500);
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

namespace {

// What a save stores: small Secondary Capture images in the folder's "pacstemp", each save of a new study into the
// image server folder "server" under it, on one day.
constexpr int kImagesPerSave = 12;
const QDate kSaveDay(2026, 12, 15);

QVector<FileToSave> imagesToSave(const QString& folder)
{
    return filesToSave(folder, QStringLiteral("sc"), kImagesPerSave);
}

ServerFolderPlan savePlan(const QString& folder, const QString& transNo)
{
    return {folder + "/server", QStringLiteral("images"), QStringLiteral("US"), transNo, kSaveDay};
}

FileRecord saveRecord(const QString& folder, const QString& transNo)
{
    return {transNo, folder + "/server", QStringLiteral("images/US"), QStringLiteral("KILL"), QStringLiteral("1001")};
}

QString studyFolders(const QString& folder)
{
    return folder + "/server/images/US/" + kSaveDay.toString("yyyy/yyyy-MM-dd");
}

}

// "&Save" of the image list: each save a new study's images, copied and recorded in one transaction.
TEST(KillChild, DISABLED_Save)
{
    const auto db = killChildDatabase();
    ASSERT_TRUE(db);
    const QString folder = killChildFolder();
    const QVector<FileToSave> images = imagesToSave(folder);
    int study = int(QDir(studyFolders(folder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    killChildReady();
    for (;;) {
        const QString transNo = QString::number(++study);
        const PreparedFolder prepared = PrepareServerFolder(savePlan(folder, transNo));
        ASSERT_EQ(prepared.refusal, "");
        ASSERT_EQ(SaveImgVid(*db, saveRecord(folder, transNo), prepared.paths, images), "");
        killChildSaved(transNo);
    }
}

class KillSave : public DbFixture {};

// Every row has its whole file; a study's rows are all there or none; what was reported saved is; the next save
// of a study the kill cut records its images, and the next start leaves no partial copy.
TEST_P(KillSave, ASaveKilledAnywhereLeavesNoRowWithoutItsWholeFileAndTheNextSaveCompletesIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir().mkpath(folder.filePath("pacstemp")) && QDir().mkpath(folder.filePath("server/images")));
    const QVector<FileToSave> images = imagesToSave(folder.path());
    QHash<QString, qint64> sizes;
    for (int i = 0; i < images.size(); ++i) {
        ASSERT_NE(peers::writeSecondaryCapture(images[i].source, peers::ImageSyntax::ExplicitLittle, i, 128), "");
        sizes.insert(images[i].fileName, QFileInfo(images[i].source).size());
    }
    QSet<QString> checked;
    runKillRoundsOn(config(), "KillChild.DISABLED_Save", folder.path(), 20, kSeed, [&](const QStringList& reported) {
        const auto db = reopen(config());
        ASSERT_TRUE(db);
        const platform::SqlResult rows = db->query("SELECT trans_no, filedir, filename FROM pacs.tblFile");
        ASSERT_TRUE(rows.ok()) << rows.error.toStdString();
        QHash<QString, int> rowsOf;
        for (int i = 0; i < rows.rows.size(); ++i) {
            const QString transNo = rows.text(i, "trans_no");
            ++rowsOf[transNo];
            if (checked.contains(transNo))
                continue;
            const QString file = folder.filePath("server/images/US/" + rows.text(i, "filedir") + '/'
                + rows.text(i, "filename"));
            EXPECT_EQ(QFileInfo(file).size(), sizes.value(rows.text(i, "filename"))) << file.toStdString();
            platform::DicomImage image;
            EXPECT_TRUE(image.read(file).ok()) << "recorded, not whole: " << file.toStdString();
        }
        for (const QString& transNo : reported)
            EXPECT_EQ(rowsOf.value(transNo), kImagesPerSave) << "reported saved, then lost: " << transNo.toStdString();
        const QString studies = studyFolders(folder.path());
        for (const QString& transNo : QDir(studies).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (checked.contains(transNo))
                continue;
            ASSERT_TRUE(rowsOf.value(transNo) == 0 || rowsOf.value(transNo) == kImagesPerSave)
                << "half a save recorded: " << transNo.toStdString();
            EXPECT_EQ(partialsAfterTheNextStart(studies + '/' + transNo), QStringList()) << transNo.toStdString();
            if (rowsOf.value(transNo) == 0) {
                const PreparedFolder prepared = PrepareServerFolder(savePlan(folder.path(), transNo));
                ASSERT_EQ(SaveImgVid(*db, saveRecord(folder.path(), transNo), prepared.paths, images), "");
            }
            const platform::SqlResult saved =
                db->query("SELECT COUNT(*) AS n FROM pacs.tblFile WHERE trans_no = ?", {transNo});
            ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
            EXPECT_EQ(saved.value(0, "n").toInt(), kImagesPerSave) << transNo.toStdString();
            EXPECT_EQ(QDir(studies + '/' + transNo).entryList(QDir::Files).size(), kImagesPerSave);
            checked.insert(transNo);
        }
    }, 400);
}

TV_DB_TEST_SUITE(KillSave);

// A clip of the test pattern after another, each recorded under its partial name and named when finished.
TEST(KillChild, DISABLED_Clips)
{
    const QString folder = killChildFolder();
    platform::CaptureSession session;
    session.setDevice(platform::kTestPatternDevice);
    session.setFormat(platform::VideoFormat {platform::VideoFormat::kRaw, "I420", 320, 240, 30, 1});
    ASSERT_EQ(session.start(), "");
    platform::ClipEncoder encoder;
    std::optional<int> exitCode;
    QObject::connect(&encoder, &platform::ClipEncoder::finished, [&](int code, const QString& error) {
        if (code != 0)
            std::fprintf(stderr, "clip failed: %s\n", qPrintable(error));
        exitCode = code;
    });
    int clip = int(QDir(folder).entryList({"*.avi"}, QDir::Files).size());
    killChildReady();
    for (;;) {
        const QString name = QStringLiteral("clip%1.avi").arg(++clip);
        exitCode.reset();
        ASSERT_EQ(encoder.startLive(session, folder + '/' + name, {}), "");
        ASSERT_TRUE(waitFor([&] { return encoder.framesPushed() >= 6; }, 10000));
        encoder.stop();
        ASSERT_TRUE(waitFor([&] { return exitCode.has_value(); }, 20000));
        ASSERT_EQ(*exitCode, 0);
        killChildSaved(name);
    }
}

TEST(KillWrites, AKilledClipLeavesNoCutClipUnderAClipsNameAndNoPartAfterTheNextStart)
{
    QTemporaryDir folder;
    QStringList saved;
    QSet<QString> checked;
    runKillRounds("KillChild.DISABLED_Clips", folder.path(), 20, kSeed, [&](const QStringList& reported) {
        saved << reported;
        for (const QString& name : QDir(folder.path()).entryList({"*.avi"}, QDir::Files)) {
            if (checked.contains(name))
                continue;
            const ClipFacts facts = readClip(folder.filePath(name));
            EXPECT_TRUE(facts.ok()) << "cut short: " << name.toStdString() << ": " << facts.error.toStdString();
            EXPECT_GE(facts.frames, 6) << name.toStdString();
            checked.insert(name);
        }
        EXPECT_EQ(partialsAfterTheNextStart(folder.path()), QStringList());
        for (const QString& clip : saved)
            EXPECT_TRUE(checked.contains(clip)) << "lost: " << clip.toStdString();
    }, 1200);
}

namespace {

// "CD Write" to an image file: the study staged in the folder's "tmp", each disc image written into "images".
const QString kBurnStudy = QStringLiteral("US88");

std::vector<BurnSource> burnedStudy(const QString& folder)
{
    return {{folder + "/study/clip.avi", QStringLiteral("clip.avi")}, {folder + "/study/still.dcm", QStringLiteral("still.dcm")}};
}

// Staging goes to the system's temporary folder: the test's own here.
void stageIn(const QString& folder)
{
    qputenv("TMPDIR", QFile::encodeName(folder + "/tmp"));
}

}

TEST(KillChild, DISABLED_DiscImages)
{
    const QString folder = killChildFolder();
    stageIn(folder);
    int n = int(QDir(folder + "/images").entryList({"*.iso"}, QDir::Files).size());
    killChildReady();
    for (;;) {
        const Staging staging = StageForBurning(kBurnStudy, burnedStudy(folder), {});
        ASSERT_EQ(staging.error, "");
        QString error;
        auto image = platform::DiscImage::build(StagedDisc(staging.folder, kBurnStudy), &error);
        ASSERT_TRUE(image) << error.toStdString();
        const QString name = QStringLiteral("disc%1.iso").arg(++n);
        platform::DiscBurn burn(platform::imageFileDriveAddress(folder + "/images/" + name), std::move(image));
        platform::BurnPoll poll;
        while (!(poll = burn.poll()).finished)
            QThread::msleep(5);
        ASSERT_EQ(poll.status, platform::BurnStatus::Succeeded);
        RemoveStaging(staging.folder);
        killChildSaved(name);
    }
}

// An image is under its name only when whole; the next start removes the partial image and the staging copy.
TEST(KillWrites, AKilledDiscImageLeavesNoCutImageUnderItsNameAndNothingAfterTheNextStart)
{
    QTemporaryDir folder;
    for (const char* sub : {"images", "tmp", "study"})
        ASSERT_TRUE(QDir().mkpath(folder.filePath(sub)));
    QByteArray clip(6 << 20, 'c');
    for (int i = 0; i < clip.size(); i += 4096)
        clip[i] = char(i / 4096);
    const QByteArray still(70000, 's');
    writeFile(folder.filePath("study/clip.avi"), clip);
    writeFile(folder.filePath("study/still.dcm"), still);
    const QMap<QString, QByteArray> whole {{kBurnStudy, {}}, {kBurnStudy + "/clip.avi", clip}, {kBurnStudy + "/still.dcm", still}};
    const QByteArray oldTemp = qgetenv("TMPDIR");
    stageIn(folder.path());
    const QDir images(folder.filePath("images"));
    QStringList saved;
    QSet<QString> checked;
    runKillRounds("KillChild.DISABLED_DiscImages", folder.path(), 20, kSeed, [&](const QStringList& reported) {
        saved << reported;
        for (const QString& name : images.entryList({"*.iso"}, QDir::Files)) {
            if (checked.contains(name))
                continue;
            EXPECT_EQ(discread::treeByLibisofs(images.filePath(name)), whole) << "cut short: " << name.toStdString();
            checked.insert(name);
        }
        for (const QString& name : saved)
            EXPECT_TRUE(checked.contains(name)) << "lost: " << name.toStdString();
        RemoveBurnLeftovers(images.path(), QDateTime::currentDateTime().addSecs(1));
        EXPECT_EQ(images.entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.")), QStringList());
        EXPECT_EQ(QDir(folder.filePath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
    }, 1500);
    qputenv("TMPDIR", oldTemp);
}

namespace {

const QString kStudyUidRoot = QStringLiteral("1.2.826.0.1.3680043.10.543.");

// The study editor's record of a study, as its Save writes it; edit tells the writes of one study apart.
TransactionRow studyRecord(const QString& transNo, int edit)
{
    TransactionRow row;
    row.trans_no = transNo;
    row.patient_id = "P" + transNo;
    row.hospnum = "H" + transNo;
    row.RevenueID = QStringLiteral("US");
    row.file_no = QStringLiteral("F%1-%2").arg(transNo).arg(edit);
    row.exam_id = "E" + transNo;
    row.refdoc_id = "D" + transNo;
    row.radiologist_id = "R" + transNo;
    row.technologist_id = "T" + transNo;
    row.by_trans = QStringLiteral("1001");
    row.date_trans = shownDate(2026, 12, 15);
    row.StudyUID = kStudyUidRoot + transNo;
    return row;
}

QStringList studyColumns(const TransactionRow& row)
{
    return {row.trans_no, row.patient_id, row.hospnum, row.RevenueID, row.file_no, row.exam_id, row.refdoc_id,
        row.radiologist_id, row.technologist_id, row.by_trans, row.date_trans, row.StudyUID};
}

int editOf(const TransactionRow& row)
{
    return row.file_no.section('-', -1).toInt();
}

}

// A new study as the study editor makes one: an accession number drawn, the record saved, then saved again.
TEST(KillChild, DISABLED_StudyRecords)
{
    const auto db = killChildDatabase();
    ASSERT_TRUE(db);
    TransactionStore store(*db);
    killChildReady();
    for (;;) {
        const TransactionStore::Drawn drawn = store.nextTransNo();
        ASSERT_EQ(drawn.error, "");
        for (int edit = 1; edit <= 2; ++edit) {
            const TransactionStore::Saved saved = store.save(studyRecord(drawn.number, edit));
            ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
            killChildSaved(QStringLiteral("%1:%2").arg(drawn.number).arg(edit));
        }
    }
}

class KillStudyRecord : public DbFixture {};

// Each record is one whole write; what was reported saved is there (or a later save of it); the counter never
// falls behind a number in use, so the next study never takes one again.
TEST_P(KillStudyRecord, AStudyRecordKilledAnywhereIsWholeAndTheCounterStaysAhead)
{
    const char* child = "KillChild.DISABLED_StudyRecords";
    runKillRoundsOn(config(), child, QString(), 20, kSeed, [&](const QStringList& reported) {
        const auto db = reopen(config());
        ASSERT_TRUE(db);
        const platform::SqlResult numbers = db->query("SELECT trans_no FROM pacs.tblTransaction");
        ASSERT_TRUE(numbers.ok()) << numbers.error.toStdString();
        QHash<QString, int> edits;
        int largestNumber = 0;
        TransactionStore store(*db);
        for (int i = 0; i < numbers.rows.size(); ++i) {
            const TransactionStore::Found found = store.find(numbers.text(i, "trans_no"));
            ASSERT_TRUE(found.row) << found.error.toStdString();
            const TransactionRow& row = *found.row;
            EXPECT_EQ(studyColumns(row), studyColumns(studyRecord(row.trans_no, editOf(row))));
            edits.insert(row.trans_no, editOf(row));
            largestNumber = std::max(largestNumber, row.trans_no.toInt());
        }
        for (const QString& saved : reported)
            EXPECT_GE(edits.value(saved.section(':', 0, 0)), saved.section(':', 1).toInt())
                << "reported saved, then lost: " << saved.toStdString();
        const platform::SqlResult counter = db->query("SELECT trans_no FROM pacs.tblTransNo");
        ASSERT_TRUE(counter.ok()) << counter.error.toStdString();
        if (largestNumber > 0) {
            ASSERT_EQ(counter.rows.size(), 1);
            EXPECT_GE(counter.value(0, "trans_no").toInt(), largestNumber);
        }
    }, 150);
}

TV_DB_TEST_SUITE(KillStudyRecord);

namespace {

constexpr int kResultStudies = 5;

QString resultStudy(int version)
{
    return QString::number(version % kResultStudies + 1);
}

// A result of some length, with letters beyond ASCII; each version its own.
QString resultText(int version)
{
    return QStringLiteral("Befund %1: Leber homogen, Gallenblase unauffällig, kein Aszites; Niere größengerecht.\n")
        .arg(version)
        .repeated(40);
}

}

// The radiologist saves one study's result after another; each version of a result is its own.
TEST(KillChild, DISABLED_Results)
{
    const auto db = killChildDatabase();
    ASSERT_TRUE(db);
    const platform::SqlResult written = db->query("SELECT radiologist_id FROM pacs.tblTransaction");
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    int version = 0;
    for (int i = 0; i < written.rows.size(); ++i)
        version = std::max(version, written.text(i, "radiologist_id").mid(1).toInt());
    killChildReady();
    for (;;) {
        ++version;
        const interpretation::Written saved = interpretation::save(*db, resultStudy(version), resultText(version),
            "R" + QString::number(version), QStringLiteral("1001"), QDate(2026, 12, 15));
        ASSERT_EQ(saved.error, "");
        ASSERT_TRUE(saved.found);
        killChildSaved(QStringLiteral("%1:%2").arg(resultStudy(version)).arg(version));
    }
}

class KillResult : public DbFixture {};

TEST_P(KillResult, AResultKilledAnywhereIsWholeAndWhatWasReportedSavedStays)
{
    for (int study = 1; study <= kResultStudies; ++study)
        dbrows::insertTransaction(db(), {QString::number(study), "P1", "H1"});
    runKillRoundsOn(config(), "KillChild.DISABLED_Results", QString(), 20, kSeed, [&](const QStringList& reported) {
        const auto db = reopen(config());
        ASSERT_TRUE(db);
        const platform::SqlResult rows = db->query(
            "SELECT trans_no, interpretation, radiologist_id, by_interpret, date_interpret FROM pacs.tblTransaction");
        ASSERT_TRUE(rows.ok()) << rows.error.toStdString();
        QHash<QString, int> versions;
        for (int i = 0; i < rows.rows.size(); ++i) {
            if (rows.value(i, "interpretation").isNull())
                continue;
            const int version = rows.text(i, "radiologist_id").mid(1).toInt();
            EXPECT_EQ(rows.text(i, "trans_no"), resultStudy(version));
            EXPECT_EQ(rows.text(i, "interpretation"), resultText(version)) << "not whole: version " << version;
            EXPECT_EQ(rows.text(i, "by_interpret"), "1001");
            EXPECT_EQ(rows.value(i, "date_interpret").toDate(), QDate(2026, 12, 15));
            versions.insert(rows.text(i, "trans_no"), version);
        }
        for (const QString& saved : reported)
            EXPECT_GE(versions.value(saved.section(':', 0, 0)), saved.section(':', 1).toInt())
                << "reported saved, then lost: " << saved.toStdString();
    }, 150);
}

TV_DB_TEST_SUITE(KillResult);
