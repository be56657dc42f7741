/*
 * Tests the export operations on viewer images: saveImageAs writes a DICOM copy, exportFormat
 * picks a format from a file name, and exportImage writes BMP, JPEG or AVI files as the viewer
 * shows the image. Two helpers build the inputs. greyImage writes an 8-bit windowed test file and
 * reads it back through ViewerImage::fromFile, and colourStill wraps a single-colour RGB frame as
 * a captured secondary-capture still. Each test writes into a QTemporaryDir and reads the result
 * back with Qt, the DICOM toolkit or readClip to check size, pixels, transfer syntax or frame
 * count. Failure is always an error string, checked as non-empty, and some tests also check that
 * no file is left.
 */
#include "platform/DicomImage.h"
#include "support/DemuxedClip.h"
#include "support/DicomChecks.h"
#include "support/QtPrint.h"
#include "support/TestDicomFiles.h"
#include "viewer/ops/ImageExport.h"
#include "viewer/ops/ViewerImage.h"

#include <dcmtk/dcmdata/dcdeftag.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// 8-bit grey values 0, 50, 100, 150 repeated, shown under a window of centre 100 and width 100.
std::shared_ptr<ViewerImage> greyImage(const QString& folder, int frames = 1, QSize size = QSize(24, 16))
{
    TestImageSpec spec;
    spec.columns = size.width();
    spec.rows = size.height();
    spec.frames = frames;
    // Sample i is (i % 4) * 50, so with widths divisible by 4 every row runs 0, 50, 100, 150.
    // Under centre 100 and width 100, a value of 50 or less is black and a value above 149 is
    // white, which the picture test checks at columns 1 and 3.
    for (int i = 0; i < spec.columns * spec.rows * frames; ++i)
        spec.samples << (i % 4) * 50;
    spec.windowCenter = QStringLiteral("100");
    spec.windowWidth = QStringLiteral("100");
    // The name carries the frame count and width, so images of different shapes get separate files
    // in one folder, while a second call with the same shape rewrites the same file.
    const QString path = QDir(folder).filePath(QStringLiteral("grey%1-%2.dcm").arg(frames).arg(size.width()));
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function returning a
    // value. On failure the image may come back null for the caller to trip over.
    EXPECT_EQ(writeTestImage(path, spec), "");
    QString error;
    auto image = ViewerImage::fromFile(path, &error);
    EXPECT_EQ(error, "");
    return image;
}

std::shared_ptr<ViewerImage> colourStill()
{
    QImage frame(64, 48, QImage::Format_RGB888);
    frame.fill(QColor(200, 30, 40));
    auto still = std::make_unique<platform::DicomImage>();
    // The SOP class tag is set to secondary capture before the frame's pixels are imported into
    // the still.
    EXPECT_TRUE(still->add(0x0008, 0x0016, platform::kSecondaryCaptureImageStorage).ok());
    EXPECT_TRUE(still->importImage(frame).ok());
    // nullptr is passed because no error text is wanted. The frame is handed over alongside the
    // DicomImage it was imported into.
    return ViewerImage::fromCapturedFrame(std::move(still), frame, nullptr);
}

}

// Both a ".dcm" name and a name with no extension are saved, for a colour still and for a grey
// file image. Each saved file must use the JPEG extended transfer syntax and keep the size and
// instance UID.
TEST(ImageExport, SaveAsWritesJpegExtendedUnderTheNameAsGiven)
{
    QTemporaryDir dir;
    const std::shared_ptr<ViewerImage> images[] = {colourStill(), greyImage(dir.path())};
    for (const QString& name : {QStringLiteral("still.dcm"), QStringLiteral("no extension")}) {
        for (const auto& image : images) {
            const QString path = dir.filePath(name);
            // Each pass rewrites the same name, so the previous file is removed first and the
            // listing below sees only this pass's output.
            QFile::remove(path);
            ASSERT_EQ(saveImageAs(*image, path), "");
            // The pattern name* would also match a file with a suffix appended, such as "no
            // extension.dcm", so the only match allowed is the exact name.
            EXPECT_EQ(QDir(dir.path()).entryList({name + QLatin1Char('*')}), QStringList {name});
            EXPECT_EQ(metaText(path, DCM_TransferSyntaxUID), platform::kJpegExtended);
            platform::DicomImage read;
            ASSERT_TRUE(read.read(path).ok());
            EXPECT_EQ(read.width(), image->width());
            EXPECT_EQ(read.height(), image->height());
            EXPECT_EQ(read.instanceUid(), image->dicom().instanceUid());
        }
    }
    // Saving under a folder that does not exist gives an error, so saveImageAs does not create
    // folders.
    EXPECT_NE(saveImageAs(*images[0], dir.filePath(QStringLiteral("missing/still.dcm"))), "");
}

// Case does not matter, and "clipavi" with no dot is still AVI, so the check is on the name's last
// letters. "a.bmp.txt", ".png" and a bare name are Unknown.
TEST(ImageExport, TheFormatFollowsTheName)
{
    const std::pair<QString, ExportFormat> cases[] = {
        {QStringLiteral("a.bmp"), ExportFormat::Bmp},   {QStringLiteral("a.BMP"), ExportFormat::Bmp},
        {QStringLiteral("a.jpg"), ExportFormat::Jpeg},  {QStringLiteral("a.JPEG"), ExportFormat::Jpeg},
        {QStringLiteral("a.avi"), ExportFormat::Avi},   {QStringLiteral("a.AVI"), ExportFormat::Avi},
        {QStringLiteral("clipavi"), ExportFormat::Avi}, {QStringLiteral("a.png"), ExportFormat::Unknown},
        {QStringLiteral("a"), ExportFormat::Unknown},   {QStringLiteral("a.bmp.txt"), ExportFormat::Unknown},
    };
    for (const auto& [name, format] : cases)
        EXPECT_EQ(int(exportFormat(name)), int(format)) << name.toStdString();
}

TEST(ImageExport, PicturesAreReadBackAtTheImageSizeAsTheViewerShowsThem)
{
    QTemporaryDir dir;
    const auto grey = greyImage(dir.path());
    const auto colour = colourStill();
    for (const QString& name : {QStringLiteral("p.bmp"), QStringLiteral("p.JPG")}) {
        const QString greyPath = dir.filePath(QStringLiteral("grey-") + name);
        ASSERT_EQ(exportImage(*grey, greyPath), "");
        const QImage greyRead(greyPath);
        ASSERT_EQ(greyRead.size(), QSize(24, 16)) << name.toStdString();
        // Under the window 0 and 50 are black, 150 is white: the picture is the one shown, not the stored values.
        const int tolerance = name.endsWith(QLatin1String("bmp")) ? 0 : 30;
        EXPECT_LE(qGray(greyRead.pixel(1, 0)), tolerance) << name.toStdString();
        EXPECT_GE(qGray(greyRead.pixel(3, 0)), 255 - tolerance) << name.toStdString();

        const QString colourPath = dir.filePath(QStringLiteral("colour-") + name);
        ASSERT_EQ(exportImage(*colour, colourPath), "");
        const QImage colourRead(colourPath);
        ASSERT_EQ(colourRead.size(), QSize(64, 48)) << name.toStdString();
        // The colour still is filled with red 200 and green 30, and JPEG is allowed 6 levels
        // either way.
        EXPECT_NEAR(qRed(colourRead.pixel(32, 24)), 200, 6);
        EXPECT_NEAR(qGreen(colourRead.pixel(32, 24)), 30, 6);
    }
}

TEST(ImageExport, AnAviHoldsEveryFrameOfTheImage)
{
    QTemporaryDir dir;
    const auto fiveFrames = greyImage(dir.path(), 5);
    ASSERT_EQ(fiveFrames->frameCount(), 5);
    for (const QString& name : {QStringLiteral("clip.avi"), QStringLiteral("CLIP2.AVI")}) {
        const QString path = dir.filePath(name);
        ASSERT_EQ(exportImage(*fiveFrames, path), "");
        // readClip reads the written AVI back, and facts.ok() carries its error text when reading
        // fails.
        const ClipFacts facts = readClip(path);
        ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
        EXPECT_EQ(facts.frames, 5) << name.toStdString();
        EXPECT_EQ(QSize(facts.width, facts.height), QSize(24, 16));
    }
    // A picture smaller than an AVI takes is refused by name, and nothing is left behind.
    const QString tiny = dir.filePath(QStringLiteral("tiny.avi"));
    // The 8 x 6 picture is refused, with its size written into the error as "8 x 6", and the check
    // after it shows no partial file remains.
    EXPECT_TRUE(exportImage(*greyImage(dir.path(), 2, QSize(8, 6)), tiny).contains(QStringLiteral("8 x 6")));
    EXPECT_FALSE(QFile::exists(tiny));
    // The name decides: a single picture named .avi is a clip of one frame.
    const QString single = dir.filePath(QStringLiteral("single.avi"));
    ASSERT_EQ(exportImage(*colourStill(), single), "");
    EXPECT_EQ(readClip(single).frames, 1);
}

TEST(ImageExport, ANameOfNoKnownFormatWritesNothingAndSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    const QString error = exportImage(*colourStill(), path);
    // The error names an accepted suffix and the path given, and nothing is written.
    EXPECT_TRUE(error.contains(QStringLiteral(".bmp")) && error.contains(path)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    // A missing folder fails for both the picture writer and the AVI writer.
    EXPECT_NE(exportImage(*colourStill(), dir.filePath(QStringLiteral("missing/p.bmp"))), "");
    EXPECT_NE(exportImage(*colourStill(), dir.filePath(QStringLiteral("missing/p.avi"))), "");
}
