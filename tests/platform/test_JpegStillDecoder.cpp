/*
 * Checks platform::decodeJpegStill against the DCMTK toolkit's own rendering. Every colour JPEG
 * still it accepts must come out equal to the toolkit's picture pixel for pixel and close to the
 * source picture, and every file it should refuse must give no picture. Test files come from
 * CaptureStillFile, from the dcmcjpeg and img2dcm command-line tools run as processes, from files
 * altered and saved again through the toolkit, and from the shared variant files. All of them are
 * written to the fixture's temporary folder, and the helpers return their paths.
 */
#include "capture/ops/StillCapture.h"
#include "platform/DicomCodecs.h"
#include "platform/DicomImage.h"
#include "platform/DicomToolkit.h"
#include "platform/JpegStillDecoder.h"
#include "support/DicomVariants.h"
#include "support/StudyStills.h"
#include "support/TestDicomFiles.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The largest difference of one colour channel between libjpeg-turbo's decode and the toolkit's, measured over
// every case here: both are the same integer IDCT, fancy upsampling and YCbCr tables, so the pictures are equal.
constexpr int kTolerance = 0;

// 97 is 6 times 16 plus 1, and 61 is 3 times 16 plus 13, so the last row and column of coded
// blocks are also partial.
constexpr int kWidth = 97, kHeight = 61; // odd, so chroma subsampling has a half block at the edges

// A picture with smooth ramps and sharp edges in every channel, so subsampled chroma is really interpolated.
QImage testPicture(int seed, QSize size = QSize(kWidth, kHeight))
{
    QImage picture(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Squares 9 pixels wide and 7 tall alternate, shifted by the seed so each frame's
            // pattern differs.
            const bool edge = ((x + seed) / 9 + y / 7) % 2;
            // Red ramps along x, green ramps down y except inside the squares, and blue runs
            // diagonally. Green's largest value, y*4 at y = 60, is 240, so it never wraps.
            picture.setPixel(x, y, qRgb((x * 2 + seed * 40) % 256, edge ? 230 : y * 4, (x + y * 2 + seed * 30) % 256));
        }
    return picture;
}

// Frame n is testPicture(n), written as R, G, B samples pixel by pixel and frame after frame, so a
// decoded frame index matches the seed used for the source comparison.
TestImageSpec rgbSpec(int frames)
{
    TestImageSpec spec {kWidth, kHeight, "RGB", 8, frames};
    for (int frame = 0; frame < frames; ++frame) {
        const QImage picture = testPicture(frame);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const QRgb pixel = picture.pixel(x, y);
                spec.samples << qRed(pixel) << qGreen(pixel) << qBlue(pixel);
            }
    }
    return spec;
}

// The toolkit's own decode of a frame, as the viewer renders a colour image through it.
QImage toolkitPicture(const QString& path, int frame)
{
    // Decompression codecs are registered first so the toolkit can render compressed pixel data.
    platform::registerDicomCodecs();
    DcmFileFormat file;
    // An empty picture is returned on any failure, which then fails the size checks of the caller.
    if (file.loadFile(QFile::encodeName(path).constData()).bad())
        return {};
    ::DicomImage image(&file, file.getDataset()->getOriginalXfer());
    // Eight bits per sample gives three interleaved bytes per pixel for a colour image, hence the
    // step of 3.
    const auto* rgb = static_cast<const Uint8*>(image.getOutputData(8, unsigned(frame)));
    if (image.getStatus() != EIS_Normal || !rgb)
        return {};
    // RGB32, the decoder's own format, so whole pictures can also be compared with operator==.
    QImage picture(int(image.getWidth()), int(image.getHeight()), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x, rgb += 3)
            picture.setPixel(x, y, qRgb(rgb[0], rgb[1], rgb[2]));
    return picture;
}

// How far two pictures of one size lie apart, channel by channel (alpha too), over every pixel.
struct Difference {
    int largest = 0;
    double mean = 0;
};

// Both pictures must be the same size; the decode test asserts the sizes before calling this. The
// mean is taken over four values per pixel, for example 97 × 61 × 4 = 23668 values.
Difference difference(const QImage& a, const QImage& b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int channel : {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                     std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))}) {
                d.largest = std::max(d.largest, channel);
                d.mean += channel;
            }
        }
    d.mean /= 4.0 * a.width() * a.height();
    return d;
}

// A file that fails to read and a frame the decoder refuses both give nullopt, so the refusal
// tests cover both ways.
std::optional<QImage> decodeFile(const QString& path, int frame)
{
    platform::DicomImage image;
    if (!image.read(path).ok())
        return std::nullopt;
    return platform::decodeJpegStill(image, frame);
}

class JpegStillDecoderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // A file of the test picture's frames, uncompressed.
    QString plainFile(int frames = 1)
    {
        // The name depends only on the frame count, so a second call with the same count writes
        // over the same file.
        const QString path = dir.filePath(QStringLiteral("plain-%1.dcm").arg(frames));
        EXPECT_EQ(writeTestImage(path, rgbSpec(frames)), "");
        return path;
    }

    // Runs a DCMTK tool with these arguments; the last is the file it writes.
    QString tool(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
        // The output path is returned even when the tool failed; the expectations above report
        // that failure, and the decode then fails on the missing file.
        return arguments.last();
    }

    QString dcmcjpeg(const QStringList& options, int frames = 1)
    {
        // The output is named after the joined options, for example {"+ee", "+s4"} gives
        // "+ee+s4.dcm", so each option set writes its own file.
        return tool(QStringLiteral("dcmcjpeg"),
            options + QStringList {plainFile(frames), dir.filePath(options.join(QString()) + QStringLiteral(".dcm"))});
    }

    // A still exactly as a capture window writes it.
    QString capturedStill(QSize size = QSize(kWidth, kHeight))
    {
        OpenStudy study = stillsStudy();
        const StillFiles files(dir.path(), study.transNo, QStringLiteral("stamp"), 1);
        // An empty error means the capture wrote its files, and only the DICOM path is handed
        // back.
        EXPECT_EQ(CaptureStillFile(testPicture(0, size), study, QStringLiteral("Hospital"), files).error, "");
        return files.dcmPath;
    }

    QString imgToDcm()
    {
        const QString jpeg = dir.filePath(QStringLiteral("picture.jpg"));
        // Qt writes a quality 90 JPEG, and img2dcm wraps that stream without coding it again.
        EXPECT_TRUE(testPicture(0).save(jpeg, "JPG", 90));
        return tool(QStringLiteral("img2dcm"), {jpeg, dir.filePath(QStringLiteral("img2dcm.dcm"))});
    }

    // The file changed through the toolkit and written again as it was coded.
    QString changed(const QString& path, const std::function<void(DcmDataset&)>& change)
    {
        DcmFileFormat file;
        EXPECT_TRUE(file.loadFile(QFile::encodeName(path).constData()).good());
        change(*file.getDataset());
        const QString out = path + QStringLiteral(".changed.dcm");
        // Saving in the original transfer syntax keeps the compressed stream as it was, so only
        // the changed attribute or bytes differ.
        EXPECT_TRUE(file.saveFile(QFile::encodeName(out).constData(), file.getDataset()->getOriginalXfer()).good());
        return out;
    }
};

// The frame's JPEG stream, for changing in place.
std::pair<Uint8*, Uint32> firstFragment(DcmDataset& data)
{
    DcmElement* element = nullptr;
    // The bytes returned point into the dataset's own fragment, so writes through them change what
    // changed() saves.
    data.findAndGetElement(DCM_PixelData, element);
    auto* pixels = static_cast<DcmPixelData*>(element);
    E_TransferSyntax syntax = EXS_Unknown;
    const DcmRepresentationParameter* parameter = nullptr;
    // The original representation's transfer syntax is the key for finding the encapsulated pixel
    // sequence.
    pixels->getOriginalRepresentationKey(syntax, parameter);
    DcmPixelSequence* fragments = nullptr;
    DcmPixelItem* item = nullptr;
    Uint8* bytes = nullptr;
    // Item 1 is the first data fragment, because item 0 of a pixel sequence is the offset table.
    if (pixels->getEncapsulatedRepresentation(syntax, parameter, fragments).bad() || fragments->getItem(item, 1).bad()
        || item->getUint8Array(bytes).bad())
        return {nullptr, 0};
    return {bytes, item->getLength()};
}

}

TEST_F(JpegStillDecoderTest, DecodesAsTheToolkitDoes)
{
    const struct {
        const char* what;
        std::function<QString()> make;
        int frame;
    } cases[] = {
        {"captured still (Extended, YBR_FULL_422)", [this] { return capturedStill(); }, 0},
        {"img2dcm of a JPEG file (Baseline, 4:2:0)", [this] { return imgToDcm(); }, 0},
        {"dcmcjpeg Baseline, YBR_FULL_422", [this] { return dcmcjpeg({"+eb"}); }, 0},
        {"dcmcjpeg Extended, YBR_FULL_422", [this] { return dcmcjpeg({"+ee"}); }, 0},
        {"dcmcjpeg Extended, YBR_FULL 4:4:4", [this] { return dcmcjpeg({"+ee", "+s4"}); }, 0},
        {"dcmcjpeg Extended, YBR_FULL 4:1:1", [this] { return dcmcjpeg({"+ee", "+n1"}); }, 0},
        {"dcmcjpeg Extended, RGB", [this] { return dcmcjpeg({"+ee", "+cr"}); }, 0},
        {"dcmcjpeg Baseline, RGB, frame 3 of 3", [this] { return dcmcjpeg({"+eb", "+cr"}, 3); }, 2},
        {"dcmcjpeg Extended, frame 2 of 3", [this] { return dcmcjpeg({"+ee"}, 3); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = c.make();
        const std::optional<QImage> ours = decodeFile(path, c.frame);
        const QImage toolkit = toolkitPicture(path, c.frame);
        ASSERT_TRUE(ours);
        // The decoder must give RGB32 at the file's own size, the same as the toolkit picture.
        ASSERT_EQ(ours->format(), QImage::Format_RGB32);
        ASSERT_EQ(ours->size(), QSize(kWidth, kHeight));
        ASSERT_EQ(toolkit.size(), ours->size());
        // With a tolerance of zero, every channel of every pixel must match the toolkit.
        EXPECT_LE(difference(*ours, toolkit).largest, kTolerance);
        // The decode is the picture, not only what the toolkit makes of it: near the source despite lossy coding.
        EXPECT_LE(difference(*ours, testPicture(c.frame).convertToFormat(QImage::Format_RGB32)).mean, 9);
    }
}

TEST_F(JpegStillDecoderTest, APictureOfSeveralMegabytesComesOutWhole)
{
    // 1100 × 700 pixels at 4 bytes each comes to 3080000 bytes.
    const QString path = capturedStill(QSize(1100, 700));
    const std::optional<QImage> ours = decodeFile(path, 0);
    ASSERT_TRUE(ours);
    // Pictures must be equal as whole pictures, not only within a tolerance.
    EXPECT_EQ(*ours, toolkitPicture(path, 0));
    // The picture owns its memory: a copy that is written to leaves it as it was.
    QImage changed = *ours;
    // fill detaches the shared copy, so the decoded picture must keep its pixels.
    changed.fill(Qt::black);
    EXPECT_NE(changed, *ours);
}

TEST_F(JpegStillDecoderTest, LeavesWhatItShouldNotDecodeToTheToolkit)
{
    const struct {
        const char* what;
        std::function<QString()> make;
        int frame;
    } cases[] = {
        {"uncompressed", [this] { return plainFile(); }, 0},
        {"progressive", [this] { return dcmcjpeg({"+ep"}); }, 0},
        {"lossless", [this] { return dcmcjpeg({"+el"}); }, 0},
        {"12 bits per sample", [this] { return dcmcjpeg({"+ee", "+bt"}); }, 0},
        {"monochrome", [this] { return dcmcjpeg({"+eb", "+cm"}); }, 0},
        {"a frame it does not have", [this] { return dcmcjpeg({"+ee"}, 3); }, 3},
        {"RGB claimed of a YCbCr stream",
            [this] {
                // The header claims RGB while the stream stays coded as YCbCr.
                return changed(dcmcjpeg({"+ee"}), [](DcmDataset& d) {
                    d.putAndInsertString(DCM_PhotometricInterpretation, "RGB");
                });
            },
            0},
        {"wider than its stream",
            [this] { return changed(capturedStill(), [](DcmDataset& d) { d.putAndInsertUint16(DCM_Columns, 98); }); },
            0},
        {"planes claimed apart", [this] {
             // A planar configuration of 1 claims separate colour planes, which a JPEG stream does
             // not carry.
             return changed(capturedStill(), [](DcmDataset& d) { d.putAndInsertUint16(DCM_PlanarConfiguration, 1); });
         }, 0},
        {"stream cut short by an end marker",
            [this] {
                return changed(capturedStill(), [](DcmDataset& d) {
                    const auto [bytes, size] = firstFragment(d);
                    // The two bytes placed at the middle of the stream form the end marker, so the
                    // entropy data stops part way.
                    bytes[size / 2] = 0xFF;
                    bytes[size / 2 + 1] = 0xD9;
                });
            },
            0},
        {"entropy data overwritten",
            [this] {
                return changed(capturedStill(), [](DcmDataset& d) {
                    const auto [bytes, size] = firstFragment(d);
                    // Forty bytes of 0xFF are written from the middle of the stream.
                    std::fill(bytes + size / 2, bytes + size / 2 + 40, Uint8(0xFF));
                });
            },
            0},
        {"damaged header", [this] { return changed(capturedStill(), [](DcmDataset& d) {
             const auto [bytes, size] = firstFragment(d);
             // Only the first two bytes, the start-of-image marker, are kept, and up to byte 200
             // is zeroed, or to the end of a shorter stream.
             std::fill(bytes + 2, bytes + std::min<Uint32>(size, 200), 0x00);
         }); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case must give no picture, so the caller falls back to the toolkit.
        EXPECT_FALSE(decodeFile(c.make(), c.frame));
    }
}

TEST_F(JpegStillDecoderTest, TakesOnlyColourJpegOfTheVariants)
{
    for (const variants::DicomFile& file : variants::goodFiles()) {
        SCOPED_TRACE(file.name.toStdString());
        const QString path = dir.filePath(file.name + QStringLiteral(".dcm"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.bytes);
        out.close();
        // Only files whose names start with rgb8_ and end with .4.50 or .4.51 must decode; every
        // other variant must be refused.
        const bool lossyColour = file.name.startsWith(QLatin1String("rgb8_"))
            && (file.name.endsWith(QLatin1String(".4.50")) || file.name.endsWith(QLatin1String(".4.51")));
        const std::optional<QImage> ours = decodeFile(path, 0);
        // Decoding must succeed exactly when the name marks the file as lossy colour.
        ASSERT_EQ(bool(ours), lossyColour);
        if (ours)
            EXPECT_LE(difference(*ours, toolkitPicture(path, 0)).largest, kTolerance);
    }
}
