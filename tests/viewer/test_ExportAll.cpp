#include "capture/ops/StillCapture.h"
#include "platform/DicomImage.h"
#include "support/DicomChecks.h"
#include "support/QtPrint.h"
#include "support/SmallDisk.h"
#include "support/StudyStills.h"
#include "support/TestDicomFiles.h"
#include "viewer/ops/ExportAll.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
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
        // An image's own UID is kept; one without (the video capture window's) gets one in the file only.
        EXPECT_FALSE(written.instanceUid().isEmpty()) << n;
        if (n % 3 != 2)
            EXPECT_EQ(written.instanceUid(), images.Item(n)->dicom().instanceUid()) << n;
        else
            EXPECT_EQ(images.Item(n)->dicom().instanceUid(), "") << n;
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
    // The second image cannot be written (it lacks its class), cannot take its name (a folder stands in its place),
    // or DCMTK will not list it (a class of object no DICOMDIR record takes). The files of the batch are written
    // before any is named, so the third was written too: it must not be left behind, not even under a hidden name.
    enum class Failure { Write, Name, List };
    for (const Failure failure : {Failure::Write, Failure::Name, Failure::List}) {
        QTemporaryDir dir;
        ViewerImages images;
        OpenStudy study = stillsStudy();
        ASSERT_TRUE(addStudyStills(images, study, 3));
        const QString folder = dir.filePath(QStringLiteral("cd"));
        if (failure == Failure::Write)
            ASSERT_TRUE(images.Item(2)->dicom().add(0x0008, 0x0016, QString()).ok());
        else if (failure == Failure::Name)
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/IMAGES/IMG2")));
        else
            ASSERT_TRUE(images.Item(2)->dicom().add(0x0008, 0x0016, QStringLiteral("1.2.3.4")).ok());

        const ExportAllResult result = exportAll(images, folder);
        EXPECT_EQ(result.written, 1);
        EXPECT_TRUE(result.error.contains(folder + QStringLiteral("/IMAGES/IMG2"))) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(QStringLiteral("lists the 1 images before it"))) << result.error.toStdString();
        // DCMTK's own reason, not only its status.
        if (failure == Failure::List)
            EXPECT_TRUE(result.error.contains(QStringLiteral("1.2.3.4"))) << result.error.toStdString();
        EXPECT_EQ(listedFiles(folder + QStringLiteral("/DICOMDIR")), QStringList {"IMAGES\\IMG1"});
        // The folder holds what the directory lists, and that whole.
        EXPECT_EQ(QDir(folder + QStringLiteral("/IMAGES")).entryList(QDir::Files | QDir::Hidden), QStringList {"IMG1"});
        platform::DicomImage listed;
        ASSERT_TRUE(listed.read(folder + QStringLiteral("/IMAGES/IMG1")).ok());
        EXPECT_TRUE(listed.checkPixels().ok());
        EXPECT_EQ(listed.instanceUid(), images.Item(1)->dicom().instanceUid());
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

namespace {

// Enough for a DICOMDIR of more than a page.
constexpr int kFullDiskImages = 24;

qint64 wholePages(qint64 bytes)
{
    return (bytes + 4095) / 4096 * 4096;
}

// Every attribute of an image as text, pixels left out.
QStringList attributeTexts(const platform::DicomImage& image)
{
    QStringList texts;
    for (const platform::DicomAttribute& a : image.attributes())
        texts << QStringLiteral("(%1,%2) %3").arg(a.group, 4, 16).arg(a.element, 4, 16).arg(a.text());
    return texts;
}

}

// When the medium fills, the folder holds a whole export (a DICOMDIR listing every image it holds) or none of it,
// nothing half written under any name, and the message says what failed, where and why. The DICOMDIR cases are
// those the toolkit writes cut short (to nothing, or to its first page) and still reports written.
TEST(ExportAll, AFullDiskLeavesAWholeExportOrNoneAndSaysWhy)
{
    QTemporaryDir reference;
    ViewerImages images;
    OpenStudy study = stillsStudy();
    ASSERT_TRUE(addStudyStills(images, study, kFullDiskImages));
    ASSERT_EQ(exportAll(images, reference.filePath("cd")).error, "");
    qint64 imageBytes = 0;
    for (int n = 1; n <= kFullDiskImages; ++n)
        imageBytes += wholePages(QFileInfo(reference.filePath(QStringLiteral("cd/IMAGES/IMG%1").arg(n))).size());
    ASSERT_GT(QFileInfo(reference.filePath("cd/DICOMDIR")).size(), 4096) << "a DICOMDIR of more than a page is cut";

    const struct {
        const char* what;
        qint64 free;
        const char* said;
    } cases[] = {
        {"no room for the DICOMDIR", imageBytes, "Cannot write the DICOMDIR in"},
        {"room for the DICOMDIR's first page", imageBytes + 4096, "Cannot write the DICOMDIR in"},
        {"no room for the first image", 4096, "IMAGES/IMG1"},
        {"room for half the images", imageBytes / 2, "IMAGES/IMG"},
    };
    for (const auto& c : cases) {
        SmallDisk disk(2 << 20);
        if (!disk.error().isEmpty())
            GTEST_SKIP() << disk.error().toStdString();
        ASSERT_EQ(disk.leaveFree(c.free), "") << c.what;
        const QString folder = disk.path() + QStringLiteral("/cd");

        const ExportAllResult result = exportAll(images, folder);
        EXPECT_TRUE(result.error.contains(c.said)) << c.what << ": " << result.error.toStdString();
        if (result.written == 0)
            EXPECT_TRUE(result.error.contains(folder)) << c.what << ": " << result.error.toStdString();
        QStringList listed;
        for (int n = 1; n <= result.written; ++n)
            listed << QStringLiteral("IMAGES\\IMG%1").arg(n);
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        if (result.written == 0) {
            EXPECT_EQ(left, QStringList()) << c.what << ": no DICOMDIR without images";
        } else {
            EXPECT_EQ(left, QStringList {"DICOMDIR"}) << c.what;
            QStringList found = listedFiles(folder + QStringLiteral("/DICOMDIR"));
            found.sort();
            listed.sort();
            EXPECT_EQ(found, listed) << c.what;
        }
        EXPECT_EQ(QDir(folder + QStringLiteral("/IMAGES")).entryList(QDir::Files | QDir::Hidden).size(),
                  result.written)
            << c.what;

        // With room again, the same export is whole.
        disk.emptyFiller();
        ASSERT_EQ(removeExport(folder), "") << c.what;
        ASSERT_EQ(exportAll(images, folder).error, "") << c.what;
        EXPECT_EQ(listedFiles(folder + QStringLiteral("/DICOMDIR")).size(), kFullDiskImages) << c.what;
    }
}

TEST(ExportAll, AFolderThatCannotBeCreatedSaysWhy)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("notes"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ViewerImages images;
    OpenStudy study = stillsStudy();
    ASSERT_TRUE(addStudyStills(images, study, 1));
    const ExportAllResult result = exportAll(images, dir.filePath("notes/cd"));
    EXPECT_EQ(result.written, 0);
    EXPECT_TRUE(result.error.contains(dir.filePath("notes/cd/IMAGES"))) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains("Not a directory")) << result.error.toStdString();
}

// The viewer's images are what it shows: an export writes them as they are, and one that lacks what the DICOMDIR
// needs (a file from elsewhere without a patient's name) is written from a copy.
TEST(ExportAll, TheViewersImagesAreNotChanged)
{
    QTemporaryDir dir;
    ViewerImages images;
    OpenStudy study = stillsStudy();
    ASSERT_TRUE(addStudyStills(images, study, 1));
    images.Add(importedFile(dir.path(), 2));
    ASSERT_FALSE(images.Item(2)->dicom().item(0x0010, 0x0010).exists);
    QList<QStringList> before;
    for (const auto& image : images)
        before << attributeTexts(image->dicom());

    ASSERT_EQ(exportAll(images, dir.filePath("cd")).error, "");
    for (int n = 1; n <= images.Count(); ++n)
        EXPECT_EQ(attributeTexts(images.Item(n)->dicom()), before[n - 1]) << n;
    platform::DicomImage written;
    ASSERT_TRUE(written.read(dir.filePath("cd/IMAGES/IMG2")).ok());
    EXPECT_TRUE(written.item(0x0010, 0x0010).exists);
    EXPECT_EQ(listedFiles(dir.filePath("cd/DICOMDIR")).size(), 2);
}

// A killed export leaves its images half written under hidden names; the next export there, or "Replace", removes
// them, and nothing else.
TEST(ExportAll, TheNextExportOrReplaceRemovesWhatAKilledExportLeft)
{
    for (const bool replace : {false, true}) {
        QTemporaryDir dir;
        const QString folder = dir.filePath("cd");
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/IMAGES")));
        const QStringList leftovers = {"IMAGES/.IMG3.1f2e3d4c5b6a7980.part", "IMAGES/.IMG10.ab.part",
            ".DICOMDIR.0123456789abcdef.part", ".DICOMDIR.0123456789abcdef.part.tmp"};
        const QStringList others = {"IMAGES/.IMGX.ab.part", "IMAGES/notes.txt", ".hidden", "readme.txt"};
        for (const QString& name : leftovers + others) {
            QFile file(QDir(folder).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("cut") == 3) << name.toStdString();
        }
        if (replace) {
            ASSERT_EQ(removeExport(folder), "");
        } else {
            ViewerImages images;
            OpenStudy study = stillsStudy();
            ASSERT_TRUE(addStudyStills(images, study, 2));
            ASSERT_EQ(exportAll(images, folder).error, "");
        }
        for (const QString& name : leftovers)
            EXPECT_FALSE(QFile::exists(QDir(folder).filePath(name))) << replace << " " << name.toStdString();
        for (const QString& name : others)
            EXPECT_TRUE(QFile::exists(QDir(folder).filePath(name))) << replace << " " << name.toStdString();
    }
}
