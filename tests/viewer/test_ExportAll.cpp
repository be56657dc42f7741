#include "capture/ops/StillCapture.h"
#include "platform/DicomImage.h"
#include "support/DicomChecks.h"
#include "support/QtPrint.h"
#include "support/StudyStills.h"
#include "support/TestDicomFiles.h"
#include "viewer/ops/ExportAll.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A still as the DirectShow capture makes it: the shared header, JPEG pixels, its file name as Referenced File ID.
std::shared_ptr<ViewerImage> directShowStill(OpenStudy& open, const QString& folder, int n)
{
    CapturedStill still = CaptureStillFile(stillPicture(n), open, QStringLiteral("Hospital"),
                                           StillFiles(folder, open.transNo, QStringLiteral("stamp"), n));
    EXPECT_EQ(still.error, "");
    return ViewerImage::fromCapturedFrame(std::move(still.image), stillPicture(n), nullptr);
}

// A still as the video capture window makes it: ten attributes, no UIDs, no series or instance number.
std::shared_ptr<ViewerImage> videoWindowStill(const OpenStudy& open, int n)
{
    auto still = std::make_unique<platform::DicomImage>();
    const QList<std::pair<std::pair<quint16, quint16>, QString>> attributes = {
        {{0x0010, 0x0010}, open.patientName()},
        {{0x0010, 0x0020}, open.patientId},
        {{0x0010, 0x0021}, QStringLiteral("Hospital")},
        {{0x0010, 0x0030}, QStringLiteral("07/04/1961")},
        {{0x0010, 0x0040}, open.gender},
        {{0x0020, 0x0010}, open.transNo},
        {{0x0008, 0x0016}, platform::kSecondaryCaptureImageStorage},
        {{0x0008, 0x0020}, QStringLiteral("12/15/2026")},
        {{0x0008, 0x0030}, QStringLiteral("09:15")},
        {{0x0004, 0x1500}, QStringLiteral("88-stamp-%1.dcm").arg(n)},
    };
    for (const auto& [tag, value] : attributes)
        EXPECT_TRUE(still->add(tag.first, tag.second, value).ok()) << value.toStdString();
    EXPECT_TRUE(still->importImage(stillPicture(n)).ok());
    return ViewerImage::fromCapturedFrame(std::move(still), stillPicture(n), nullptr);
}

// A file from elsewhere: 16-bit grey with a window of its own, without even a patient's name.
std::shared_ptr<ViewerImage> importedFile(const QString& folder, int n)
{
    TestImageSpec spec;
    spec.columns = 4;
    spec.rows = 2;
    spec.bitsAllocated = 16;
    spec.samples = {0, 100, 200, 300, 400, 500, 600, 4095};
    spec.windowCenter = QStringLiteral("2048");
    spec.windowWidth = QStringLiteral("4096");
    const QString path = QDir(folder).filePath(QStringLiteral("imported%1.dcm").arg(n));
    EXPECT_EQ(writeTestImage(path, spec), "");
    QString error;
    auto image = ViewerImage::fromFile(path, &error);
    EXPECT_EQ(error, "");
    return image;
}

// The Referenced File IDs of the directory's image records, in directory order.
QStringList listedFiles(const QString& dicomdir)
{
    DcmDicomDir directory(QFile::encodeName(dicomdir).constData());
    if (directory.error().bad())
        return {QStringLiteral("(unreadable: %1)").arg(directory.error().text())};
    QStringList files;
    std::function<void(DcmDirectoryRecord&)> walk = [&](DcmDirectoryRecord& record) {
        for (unsigned long i = 0; i < record.cardSub(); ++i) {
            DcmDirectoryRecord* sub = record.getSub(i);
            if (sub->getRecordType() == ERT_Image) {
                OFString id;
                sub->findAndGetOFStringArray(DCM_ReferencedFileID, id);
                files << QString::fromLatin1(id.c_str());
            }
            walk(*sub);
        }
    };
    walk(directory.getRootRecord());
    return files;
}

int runTool(const QString& program, const QStringList& arguments, const QString& folder, QString* output)
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000))
        return -1;
    *output = QString::fromLocal8Bit(tool.readAll());
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

}

TEST(ExportAll, StillsOfBothCaptureWindowsAndImportedFilesAreWrittenAndListed)
{
    QTemporaryDir dir;
    OpenStudy open = stillsStudy();
    ViewerImages images;
    for (int n = 1; n <= 12; ++n) {
        if (n % 3 == 1)
            images.Add(directShowStill(open, dir.path(), n));
        else if (n % 3 == 2)
            images.Add(videoWindowStill(open, n));
        else
            images.Add(importedFile(dir.path(), n));
    }
    ASSERT_EQ(images.Count(), 12);
    const QString folder = dir.filePath(QStringLiteral("export/cd"));

    const ExportAllResult result = exportAll(images, folder);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.written, 12);

    // Each image once; the directory groups them by patient, study and series.
    QStringList expected;
    for (int n = 1; n <= 12; ++n)
        expected << QStringLiteral("IMAGES\\IMG%1").arg(n);
    QStringList listed = listedFiles(folder + QStringLiteral("/DICOMDIR"));
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    for (int n = 1; n <= 12; ++n) {
        const QString path = QStringLiteral("%1/IMAGES/IMG%2").arg(folder).arg(n);
        EXPECT_EQ(metaText(path, DCM_TransferSyntaxUID), platform::kExplicitVrLittleEndian) << n;
        platform::DicomImage written;
        ASSERT_TRUE(written.read(path).ok());
        // The link of a still to its list row stays in the viewer's image, out of the file.
        EXPECT_FALSE(written.item(0x0004, 0x1500).exists) << n;
        EXPECT_TRUE(images.Item(n)->dicom().item(0x0004, 0x1500).exists || n % 3 == 0) << n;
        EXPECT_EQ(written.instanceUid(), images.Item(n)->dicom().instanceUid()) << n;
    }
    platform::DicomImage still;
    ASSERT_TRUE(still.read(folder + QStringLiteral("/IMAGES/IMG1")).ok());
    EXPECT_EQ(still.patientName(), "ÇELIK^ÜMIT^ŞENER");

    EXPECT_EQ(validatorErrors(folder + QStringLiteral("/DICOMDIR")).join('\n'), "");
    // DCMTK's own DICOMDIR tool takes the folder as it stands: every file fits the directory made for it. (Its
    // update lists a file without Patient ID again under a patient it invents anew, so only its verdict counts.)
    QString output;
    EXPECT_EQ(runTool(QStringLiteral("dcmmkdir"), {"+U", "+I", "-nb", "+D", "DICOMDIR", "+id", ".", "+r", "IMAGES"},
                      folder, &output),
              0)
        << output.toStdString();
}

TEST(ExportAll, TheImagesOfASeriesAreListedInViewerOrder)
{
    QTemporaryDir dir;
    ViewerImages images;
    OpenStudy study = stillsStudy();
    ASSERT_TRUE(addStudyStills(images, study, 12));
    const QString folder = dir.filePath(QStringLiteral("cd"));
    ASSERT_EQ(exportAll(images, folder).error, "");

    // IMG10 follows IMG9: the numbers are not padded.
    QStringList expected;
    for (int n = 1; n <= 12; ++n)
        expected << QStringLiteral("IMAGES\\IMG%1").arg(n);
    EXPECT_EQ(listedFiles(folder + QStringLiteral("/DICOMDIR")), expected);
}

TEST(ExportAll, AnEmptyViewerGivesTheFoldersAndADicomDirWithoutEntries)
{
    QTemporaryDir dir;
    const ViewerImages images;
    const ExportAllResult result = exportAll(images, dir.filePath(QStringLiteral("empty")));
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.written, 0);
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("empty/IMAGES"))).exists());
    EXPECT_EQ(listedFiles(dir.filePath(QStringLiteral("empty/DICOMDIR"))), QStringList());
}

TEST(ExportAll, AFileThatCannotBeWrittenOrListedStopsTheExportNamingIt)
{
    // The second image cannot be written (a folder stands in its place), or DCMTK will not list it (a class of
    // object no DICOMDIR record takes).
    for (const bool unwritable : {true, false}) {
        QTemporaryDir dir;
        ViewerImages images;
        OpenStudy study = stillsStudy();
        ASSERT_TRUE(addStudyStills(images, study, 3));
        const QString folder = dir.filePath(QStringLiteral("cd"));
        if (unwritable)
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/IMAGES/IMG2")));
        else
            ASSERT_TRUE(images.Item(2)->dicom().add(0x0008, 0x0016, QStringLiteral("1.2.3.4")).ok());

        const ExportAllResult result = exportAll(images, folder);
        EXPECT_EQ(result.written, 1);
        EXPECT_TRUE(result.error.contains(folder + QStringLiteral("/IMAGES/IMG2"))) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(QStringLiteral("lists the 1 images before it"))) << result.error.toStdString();
        // DCMTK's own reason, not only its status.
        if (!unwritable)
            EXPECT_TRUE(result.error.contains(QStringLiteral("1.2.3.4"))) << result.error.toStdString();
        EXPECT_EQ(listedFiles(folder + QStringLiteral("/DICOMDIR")), QStringList {"IMAGES\\IMG1"});
        // The folder holds what the directory lists.
        EXPECT_EQ(QDir(folder + QStringLiteral("/IMAGES")).entryList(QDir::Files), QStringList {"IMG1"});
    }
}

TEST(ExportAll, TheAnswerNamesAFolderOfItsOwn)
{
    struct Case {
        std::optional<QString> answer;
        bool cancelled;
        bool refused;
        QString folder;
    };
    const Case cases[] = {
        {std::nullopt, true, false, {}},
        {QStringLiteral(""), false, true, {}},
        {QStringLiteral("   "), false, true, {}},
        {QStringLiteral("/"), false, true, {}},
        {QStringLiteral("//"), false, true, {}},
        {QStringLiteral("exports/cd"), false, true, {}},
        {QStringLiteral("/tmp/cd"), false, false, QStringLiteral("/tmp/cd")},
        // With or without the closing separator, the same folder.
        {QStringLiteral("/tmp/cd/"), false, false, QStringLiteral("/tmp/cd")},
    };
    for (const Case& c : cases) {
        const ExportFolder folder = exportFolder(c.answer);
        const QString shown = c.answer.value_or(QStringLiteral("(cancelled)"));
        EXPECT_EQ(folder.cancelled, c.cancelled) << shown.toStdString();
        EXPECT_EQ(!folder.refusal.isEmpty(), c.refused) << shown.toStdString();
        EXPECT_EQ(folder.ok(), !c.cancelled && !c.refused) << shown.toStdString();
        if (folder.ok())
            EXPECT_EQ(folder.path, c.folder);
    }
}

TEST(ExportAll, AnEarlierExportIsFoundAndRemovedWithoutTouchingOtherFiles)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("cd"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/IMAGES")));
    EXPECT_FALSE(holdsExport(folder));
    EXPECT_FALSE(holdsExport(dir.filePath(QStringLiteral("none"))));

    auto touch = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    ASSERT_TRUE(touch(folder + QStringLiteral("/IMAGES/notes.txt")));
    EXPECT_FALSE(holdsExport(folder));
    ASSERT_TRUE(touch(folder + QStringLiteral("/IMAGES/IMG7")));
    EXPECT_TRUE(holdsExport(folder));
    ASSERT_TRUE(touch(folder + QStringLiteral("/DICOMDIR")));

    EXPECT_EQ(removeExport(folder), "");
    EXPECT_FALSE(holdsExport(folder));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/DICOMDIR")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/IMAGES/notes.txt")));
}
