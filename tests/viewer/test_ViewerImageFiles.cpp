/*
 * Checks that every sample DICOM file opens through ViewerImage::fromFile, that readable ones
 * match the same picture in another transfer syntax, and that bad, truncated and regression inputs
 * are refused with the file's path in the error. The fixture writes each in-memory sample into a
 * temporary folder before it is opened. Files are grouped by the part of their name before the
 * first underscore, and the part after it is the transfer syntax. Within a group, the first image
 * opened is the reference that later images are compared against.
 */
#include "platform/DicomImage.h"
#include "platform/DisplayPixels.h"
#include "support/DicomVariants.h"
#include "viewer/ops/ViewerImage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// Owns the temporary folder that every written sample lives in for the length of one test.
class ViewerImageFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Saves the sample's bytes as "<name>.dcm" in the temporary folder and returns the path.
    QString write(const variants::DicomFile& file)
    {
        const QString path = dir.filePath(file.name + QStringLiteral(".dcm"));
        QFile out(path);
        // EXPECT rather than ASSERT, so a failed write is recorded but the path is still returned
        // and the caller goes on to open it.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(file.bytes) == file.bytes.size()) << path.toStdString();
        return path;
    }

    // Takes the part of the name before the first underscore, so "rgb8_1.2.840.10008.1.2.4.50"
    // gives "rgb8".
    static QString shapeOf(const QString& name) { return name.section('_', 0, 0); }
};

// Lossy syntaxes change the values a little; every other one must show exactly the uncompressed picture.
bool isLossy(const QString& name)
{
    // Matches only these three syntax suffixes, and all three are lossy.
    return name.endsWith("1.2.840.10008.1.2.4.50") || name.endsWith("1.2.840.10008.1.2.4.51")
        || name.endsWith("1.2.840.10008.1.2.4.81");
}

}

TEST_F(ViewerImageFiles, EveryTransferSyntaxButDeflateOpensFromTheStartAsTheUncompressedImageDoes)
{
    std::map<QString, std::shared_ptr<ViewerImage>> uncompressed;
    const std::vector<variants::DicomFile> files = variants::goodFiles();
    // Every codec is there without a send having registered one: JPEG, JPEG-LS and RLE.
    std::set<QString> syntaxes;
    for (const variants::DicomFile& file : files)
        syntaxes.insert(file.name.section('_', 1));
    const std::set<QString> everySyntax {"1.2.840.10008.1.2", "1.2.840.10008.1.2.1", "1.2.840.10008.1.2.2",
        "1.2.840.10008.1.2.1.99", "1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.4.51", "1.2.840.10008.1.2.4.57",
        "1.2.840.10008.1.2.4.70", "1.2.840.10008.1.2.4.80", "1.2.840.10008.1.2.4.81", "1.2.840.10008.1.2.5"};
    // Set comparison, so a syntax missing from the samples or an unexpected extra one both fail.
    EXPECT_EQ(syntaxes, everySyntax);
    for (const variants::DicomFile& file : files) {
        QString error;
        auto image = ViewerImage::fromFile(write(file), &error);
        // A deflated data set is refused: its lengths cannot be checked before the toolkit allocates them.
        if (file.name.endsWith("_1.2.840.10008.1.2.1.99")) {
            EXPECT_FALSE(image);
            EXPECT_TRUE(error.contains("deflated")) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(image) << file.name.toStdString() << ": " << error.toStdString();
        // operator[] makes an empty entry for a new shape, and the first image of that shape to
        // open fills it and becomes that shape's reference.
        auto& reference = uncompressed[shapeOf(file.name)];
        if (!reference) {
            reference = image;
            continue;
        }
        EXPECT_EQ(image->width(), reference->width()) << file.name.toStdString();
        EXPECT_EQ(image->height(), reference->height()) << file.name.toStdString();
        EXPECT_EQ(image->frameCount(), reference->frameCount()) << file.name.toStdString();
        // Lossy files are held only to the same width, height and frame count, not to identical
        // pixels.
        if (!isLossy(file.name)) {
            const QSize size(reference->width(), reference->height());
            // Both are rendered at the reference's own size and compared as whole QImages, pixel
            // for pixel.
            EXPECT_EQ(image->render(size).image, reference->render(size).image) << file.name.toStdString();
        }
    }
}

TEST_F(ViewerImageFiles, AStoredColourJpegStillShowsTheToolkitsPictureWithoutTheToolkitDecodingIt)
{
    int stills = 0;
    std::vector<std::pair<std::shared_ptr<ViewerImage>, QImage>> shown;
    for (const variants::DicomFile& file : variants::goodFiles()) {
        const QString syntax = file.name.section('_', 1);
        // Only the rgb8 shape in the two syntaxes listed here is used, and the count check below
        // expects exactly two such files.
        if (shapeOf(file.name) != "rgb8" || (syntax != "1.2.840.10008.1.2.4.50" && syntax != "1.2.840.10008.1.2.4.51"))
            continue;
        ++stills;
        const QString path = write(file);
        platform::DicomImage apart;
        ASSERT_TRUE(apart.read(path).ok());
        // The expected picture comes from the platform's own DisplayPixels built from a separate
        // DicomImage, so ViewerImage is held to the toolkit's output.
        const auto toolkit = platform::DisplayPixels::build(apart, nullptr);
        ASSERT_TRUE(toolkit);
        // Frame 0 in the toolkit's starting window, the same frame that picture(0) is compared
        // against below.
        const QImage expected = toolkit->picture(0, toolkit->startingWindow(), QImage());

        QString error;
        auto image = ViewerImage::fromFile(path, &error);
        ASSERT_TRUE(image) << error.toStdString();
        EXPECT_EQ(image->render(expected.size()).image, expected) << file.name.toStdString();
        EXPECT_EQ(image->picture(0), expected) << file.name.toStdString();
        // The toolkit keeps the pixels as they came until it decodes them itself.
        EXPECT_EQ(image->dicom().pixelSyntax().toStdString(), syntax.toStdString()) << file.name.toStdString();
        shown.push_back({image, expected});
    }
    ASSERT_EQ(stills, 2);
    // Each image's picture stays its own while the others are drawn, and a second size is scaled from its frame.
    const QSize half = shown[0].second.size() / 2;
    for (auto& [image, expected] : shown) {
        // With StretchToFit set, the half-size render must equal Qt's smooth scale of the full
        // picture, with the aspect ratio ignored.
        image->display.StretchToFit = true;
        EXPECT_EQ(image->render(half).image, expected.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    // A second pass, run after all images were drawn at half size, checks that each still gives
    // its own full-size picture, so nothing drawn for one image leaks into another.
    for (auto& [image, expected] : shown) {
        image->display.StretchToFit = false;
        EXPECT_EQ(image->render(expected.size()).image, expected);
    }
}

TEST_F(ViewerImageFiles, AFileThatDoesNotHoldWhatItClaimsIsRefusedNamingIt)
{
    for (const variants::DicomFile& file : variants::hostileFiles()) {
        const QString path = write(file);
        // Preset to a non-empty value, so startsWith(path) shows that fromFile overwrote the error
        // rather than leaving it.
        QString error = "unchanged";
        EXPECT_FALSE(ViewerImage::fromFile(path, &error)) << file.name.toStdString();
        EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
        EXPECT_TRUE(error.contains("does not hold the pixels it describes")) << error.toStdString();
    }
}

TEST_F(ViewerImageFiles, ATruncatedFileIsRefusedNamingIt)
{
    for (const variants::DicomFile& file : variants::truncatedFiles()) {
        const QString path = write(file);
        QString error;
        EXPECT_FALSE(ViewerImage::fromFile(path, &error)) << file.name.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }
}

TEST(ViewerImageRegressions, EveryInputTheFuzzerFailedOnIsRefusedWithItsReason)
{
    // TV_SOURCE_DIR is a compile-time string literal joined onto the folder path.
    const QDir folder(QStringLiteral(TV_SOURCE_DIR "/fuzz/regressions"));
    const QStringList files = folder.entryList({"*.dcm"}, QDir::Files);
    // Guards against the loop passing with no files at all if the folder is empty or missing.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QString error;
        EXPECT_FALSE(ViewerImage::fromFile(folder.filePath(name), &error)) << name.toStdString();
        EXPECT_TRUE(error.contains(name)) << name.toStdString() << ": " << error.toStdString();
    }
}
