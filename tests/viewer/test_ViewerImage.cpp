/*
 * Tests ViewerImage, which loads a DICOM image from a file, from a platform::DicomImage or from a
 * captured frame. It renders the image into a cell as an ImageRendering, a picture plus its offset
 * in the cell, or draws it straight into a QImage under a clip. The display member holds the
 * window centre and width, frame, zoom, pan and stretch. The tests set these fields, call render
 * or drawInto, and compare the pixels with the windowed helper, with DCMTK's own DicomImage
 * output, or with another path to the same picture. Grey images take their starting window from
 * the file or else from their value range, worked out at first need.
 */
#include "platform/DicomImage.h"
#include "platform/DicomToolkit.h"
#include "support/TestDicomFiles.h"
#include "viewer/ops/ViewerImage.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The display value of a stored value under a linear window (centre c, width w), 0 to 255.
int windowed(double x, double c, double w)
{
    // Linear VOI window. For centre 100 and width 50, x at or below 99.5 - 24.5 = 75 is 0 and x
    // above 124 is 255. x = 100 gives ((0.5 / 49) + 0.5) * 255, about 130.
    if (x <= c - 0.5 - (w - 1) / 2)
        return 0;
    if (x > c - 0.5 + (w - 1) / 2)
        return 255;
    return int(std::lround(((x - (c - 0.5)) / (w - 1) + 0.5) * 255));
}

// Each test gets its own temporary folder. load writes the spec there and reads it back with
// fromFile, but it returns the image even when null, so callers ASSERT_TRUE on it.
class ViewerImageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    std::shared_ptr<ViewerImage> load(const TestImageSpec& spec, const QString& name = "image.dcm")
    {
        const QString path = dir.filePath(name);
        EXPECT_EQ(writeTestImage(path, spec), "");
        QString error;
        auto image = ViewerImage::fromFile(path, &error);
        EXPECT_TRUE(image) << error.toStdString();
        return image;
    }

    // A grey ramp: sample i of the image is first + i * step.
    static TestImageSpec ramp(int columns, int rows, int bits, int first, int step)
    {
        // TestImageSpec's leading fields are columns, rows, photometric and bits, followed by
        // frames and samples, as in the two-frame case below.
        TestImageSpec spec {columns, rows, "MONOCHROME2", bits};
        for (int i = 0; i < columns * rows; ++i)
            spec.samples.push_back(first + i * step);
        return spec;
    }
};

}

TEST_F(ViewerImageTest, RgbImageRendersItsOwnColoursAtFullSize)
{
    TestImageSpec spec {5, 3, "RGB", 8};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            spec.samples << x * 60 << y * 100 << 200 - x * 10;
    auto image = load(spec);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 5);
    EXPECT_EQ(image->height(), 3);
    EXPECT_FALSE(image->isMonochrome());

    const ImageRendering shown = image->render(QSize(5, 3));
    ASSERT_EQ(shown.image.size(), QSize(5, 3));
    EXPECT_EQ(shown.at, QPoint(0, 0));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(shown.image.pixel(x, y), qRgb(x * 60, y * 100, 200 - x * 10)) << x << "," << y;
}

TEST_F(ViewerImageTest, MonochromeImagesRenderThroughTheWindow)
{
    struct Case {
        const char* name;
        TestImageSpec spec;
        double centre, width;
    } cases[] = {
        {"16-bit, narrow window", ramp(7, 5, 16, 800, 13), 1000, 200},
        {"16-bit, wide window", ramp(7, 5, 16, 0, 1800), 30000, 65536},
        {"8-bit, full range", ramp(16, 16, 8, 0, 1), 128, 256},
        {"8-bit, narrow window", ramp(16, 16, 8, 0, 1), 100, 50},
        {"16-bit MONOCHROME1, shown inverted", ramp(7, 5, 16, 800, 13), 1000, 200},
    };
    // ramp always gives MONOCHROME2, so the inverted case is switched here, and its expected grey
    // is 255 minus the windowed value.
    cases[4].spec.photometric = "MONOCHROME1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = load(c.spec);
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->isMonochrome());
        image->display.WindowLevel = c.centre;
        image->display.WindowWidth = c.width;
        const QImage out = image->render(QSize(c.spec.columns, c.spec.rows)).image;
        ASSERT_EQ(out.size(), QSize(c.spec.columns, c.spec.rows));
        for (int i = 0; i < c.spec.samples.size(); ++i) {
            const int x = i % c.spec.columns, y = i / c.spec.columns;
            const int expected = windowed(c.spec.samples[i], c.centre, c.width);
            // One grey level of slack allows for rounding.
            EXPECT_NEAR(qGray(out.pixel(x, y)), c.spec.photometric == "MONOCHROME1" ? 255 - expected : expected, 1)
                << "sample " << c.spec.samples[i];
        }
    }
}

TEST_F(ViewerImageTest, TheWindowStoredWithTheImageIsTheStartingWindow)
{
    TestImageSpec stored = ramp(4, 4, 16, 0, 100);
    stored.windowCenter = "1000";
    stored.windowWidth = "400";
    auto image = load(stored);
    ASSERT_TRUE(image);
    EXPECT_DOUBLE_EQ(image->display.WindowLevel, 1000);
    EXPECT_DOUBLE_EQ(image->display.WindowWidth, 400);

    // Without one the window spans the image's values: its darkest pixel black, its brightest white.
    auto plain = load(ramp(4, 4, 16, 500, 100), "plain.dcm");
    ASSERT_TRUE(plain);
    const QImage out = plain->render(QSize(4, 4)).image;
    EXPECT_EQ(qGray(out.pixel(0, 0)), 0);
    EXPECT_GE(qGray(out.pixel(3, 3)), 254);
}

TEST_F(ViewerImageTest, ChoosesTheFrameToShow)
{
    TestImageSpec spec {2, 2, "MONOCHROME2", 8, 2, {10, 10, 10, 10, 200, 200, 200, 200}};
    auto image = load(spec);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->frameCount(), 2);
    // Centre 128 and width 256 map each 8-bit value to itself. For 10: (10 - 127.5) / 255 + 0.5
    // gives 10 / 255, so 10.
    image->display.WindowLevel = 128;
    image->display.WindowWidth = 256;
    EXPECT_NEAR(qGray(image->render(QSize(2, 2)).image.pixel(1, 1)), 10, 1);
    image->display.Frame = 1;
    EXPECT_NEAR(qGray(image->render(QSize(2, 2)).image.pixel(1, 1)), 200, 1);
    // Stretched, the second frame is scaled on its own.
    image->display.StretchToFit = true;
    EXPECT_NEAR(qGray(image->render(QSize(8, 8)).image.pixel(4, 4)), 200, 1);
    // Drawn straight into a picture, unscaled and scaled.
    for (const bool stretch : {false, true}) {
        image->display.StretchToFit = stretch;
        QImage picture(8, 8, QImage::Format_RGB32);
        // drawInto returns an optional drawn rectangle, which is empty-handed on failure.
        ASSERT_TRUE(image->drawInto(picture, picture.rect(), picture.rect()));
        EXPECT_NEAR(qGray(picture.pixel(4, 4)), 200, 1) << (stretch ? "stretched" : "zoom 1");
    }
}

TEST_F(ViewerImageTest, PlacesTheImageInItsCell)
{
    auto image = load(ramp(64, 32, 8, 0, 0));
    ASSERT_TRUE(image);
    struct Case {
        const char* name;
        bool stretch;
        double zoom;
        int scrollX, scrollY;
        QSize cell;
        QSize size;
        QPoint at;
    } cases[] = {
        {"zoom 1 in a larger cell is centred", false, 1, 0, 0, {100, 40}, {64, 32}, {18, 4}},
        {"zoom 1 in a smaller cell shows the middle", false, 1, 0, 0, {32, 32}, {32, 32}, {0, 0}},
        {"zoom 2 doubles", false, 2, 0, 0, {200, 100}, {128, 64}, {36, 18}},
        {"pan moves left and up", false, 1, 10, 4, {100, 40}, {64, 32}, {8, 0}},
        {"stretch fits the width", true, 1, 0, 0, {200, 200}, {200, 100}, {0, 50}},
        {"stretch fits the height, ignoring pan", true, 1, 30, 30, {300, 50}, {100, 50}, {100, 0}},
    };
    // Zoom 1 centres 64 x 32 in 100 x 40 at (18, 4). Zoom 2 gives 128 x 64 at ((200 - 128) / 2,
    // (100 - 64) / 2) = (36, 18). A pan of (10, 4) moves the first case to (8, 0). Stretch keeps
    // the 2:1 shape: 200 x 100 at (0, 50), and 100 x 50 at (100, 0).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image->display.StretchToFit = c.stretch;
        image->display.Zoom = c.zoom;
        image->display.ScrollX = c.scrollX;
        image->display.ScrollY = c.scrollY;
        const ImageRendering shown = image->render(c.cell);
        EXPECT_EQ(shown.image.size(), c.size);
        EXPECT_EQ(shown.at, c.at);
    }

    image->display.StretchToFit = false;
    image->display.ScrollX = 500;
    // Panned 500 pixels, the image lies wholly outside the 50 x 50 cell and renders as a null
    // picture.
    EXPECT_TRUE(image->render(QSize(50, 50)).image.isNull()) << "panned out of the cell";
}

TEST_F(ViewerImageTest, ARepaintReusesTheRenderedPicture)
{
    auto grey = load(ramp(32, 32, 16, 0, 50));
    ASSERT_TRUE(grey);
    grey->display.StretchToFit = true;
    // QImage::cacheKey identifies the pixel data, so an equal key means the earlier picture was
    // handed back and not rendered again.
    const qint64 first = grey->render(QSize(20, 20)).image.cacheKey();
    EXPECT_EQ(grey->render(QSize(20, 20)).image.cacheKey(), first);
    grey->display.WindowWidth += 10;
    const QImage rewindowed = grey->render(QSize(20, 20)).image;
    // Changing the window width must produce a new picture of the same size.
    EXPECT_NE(rewindowed.cacheKey(), first);
    EXPECT_EQ(rewindowed.size(), QSize(20, 20));

    // A colour picture does not depend on the window.
    TestImageSpec rgb {4, 4, "RGB", 8};
    // 4 x 4 pixels of 3 samples make 48 values, all 90.
    rgb.samples.fill(90, 48);
    auto colour = load(rgb, "rgb.dcm");
    ASSERT_TRUE(colour);
    const qint64 colourKey = colour->render(QSize(4, 4)).image.cacheKey();
    colour->display.WindowLevel = 10;
    EXPECT_EQ(colour->render(QSize(4, 4)).image.cacheKey(), colourKey);
}

TEST_F(ViewerImageTest, ReadsCapturedStillsWrittenAsJpeg)
{
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(QColor(200, 40, 90));
    platform::DicomImage still;
    ASSERT_TRUE(still.importImage(frame).ok());
    const QString path = dir.filePath("still.dcm");
    // The still is written with the JPEG extended transfer syntax, so its colours are compared
    // with a lossy tolerance of 6.
    ASSERT_TRUE(still.write(path, platform::kJpegExtended, 100).ok());

    QString error;
    auto image = ViewerImage::fromFile(path, &error);
    ASSERT_TRUE(image) << error.toStdString();
    EXPECT_EQ(image->dicom().width(), 64);
    const QColor shown = image->render(QSize(64, 48)).image.pixelColor(32, 24);
    EXPECT_NEAR(shown.red(), 200, 6);
    EXPECT_NEAR(shown.green(), 40, 6);
    EXPECT_NEAR(shown.blue(), 90, 6);
}

TEST_F(ViewerImageTest, AStillShownFromItsFrameLooksAsTheImageBuiltFromItsPixels)
{
    // Uneven colours, so a shifted row, swapped channels or a wrong scale shows.
    QImage colour(37, 23, QImage::Format_RGB888);
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < colour.width(); ++x)
            colour.setPixel(x, y, qRgb(x * 7, y * 11, (x * y) % 256));
    const struct {
        const char* name;
        QImage frame;
        bool monochrome;
    } cases[] = {
        {"colour frame, as captured", colour, false},
        {"colour frame of another layout", colour.convertToFormat(QImage::Format_RGB32), false},
        {"grey frame", colour.convertToFormat(QImage::Format_Grayscale8), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto still = std::make_unique<platform::DicomImage>();
        auto pixels = std::make_unique<platform::DicomImage>();
        ASSERT_TRUE(still->importImage(c.frame).ok());
        ASSERT_TRUE(pixels->importImage(c.frame).ok());
        QString error;
        // The same frame goes two ways: fromCapturedFrame takes the frame itself, and fromImage
        // takes only the pixels imported into the DicomImage. Both must look the same.
        auto fromFrame = ViewerImage::fromCapturedFrame(std::move(still), c.frame, &error);
        auto built = ViewerImage::fromImage(std::move(pixels), &error);
        ASSERT_TRUE(fromFrame && built) << error.toStdString();
        EXPECT_FALSE(fromFrame->isEmpty());
        // Only the Grayscale8 frame must be read as monochrome.
        EXPECT_EQ(fromFrame->isMonochrome(), c.monochrome);
        EXPECT_EQ(fromFrame->frameCount(), 1);
        EXPECT_EQ(QSize(fromFrame->width(), fromFrame->height()), c.frame.size());
        EXPECT_EQ(fromFrame->display.WindowLevel, built->display.WindowLevel);
        EXPECT_EQ(fromFrame->display.WindowWidth, built->display.WindowWidth);
        // Full size, stretched down into a small cell, and zoomed in and panned.
        for (const bool stretched : {false, true}) {
            for (ViewerImage* image : {fromFrame.get(), built.get()}) {
                image->display.StretchToFit = stretched;
                image->display.Zoom = 2;
                image->display.ScrollX = 5;
            }
            // 74 x 46 is the 37 x 23 frame at zoom 2. 13 x 9 is smaller than the frame either way.
            for (const QSize cell : {QSize(74, 46), QSize(13, 9)}) {
                const ImageRendering shown = fromFrame->render(cell), expected = built->render(cell);
                EXPECT_EQ(shown.at, expected.at) << stretched << " " << cell.width();
                // The captured path may keep another pixel format, so its picture is converted to
                // RGB32 before the exact comparison.
                EXPECT_EQ(shown.image.convertToFormat(QImage::Format_RGB32), expected.image)
                    << stretched << " " << cell.width();
            }
        }
    }
}

TEST_F(ViewerImageTest, UnreadableFilesGiveTheReason)
{
    QString error;
    EXPECT_FALSE(ViewerImage::fromFile(dir.filePath("missing.dcm"), &error));
    // A missing file gives an error that names the file, and a non-DICOM file gives some error.
    EXPECT_TRUE(error.contains("missing.dcm")) << error.toStdString();

    QFile junk(dir.filePath("junk.dcm"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is no DICOM file");
    junk.close();
    error.clear();
    EXPECT_FALSE(ViewerImage::fromFile(junk.fileName(), &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

// A grey image built in memory, 8 bits allocated up to 8 bits stored and 16 above: its stored values, how they are
// read, and its modality rescale.
struct GreyImage {
    const char* name;
    const char* photometric;
    bool isSigned;
    int bitsStored;
    // Values as signed or unsigned integers. makeGrey keeps only their low bitsStored bits.
    std::vector<int> stored;
    // An empty slope string means no rescale tags are written, and the intercept is then unused.
    const char* slope;
    const char* intercept;
};

// Builds the dataset directly, with rows = number of values / columns. Up to 8 bits stored, 8 bits
// are allocated, otherwise 16. The high bit is bitsStored - 1.
std::unique_ptr<platform::DicomImage> makeGrey(const GreyImage& spec, int columns)
{
    auto image = std::make_unique<platform::DicomImage>();
    DcmDataset* ds = platform::toolkitFile(*image).getDataset();
    ds->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds->putAndInsertUint16(DCM_Rows, Uint16(spec.stored.size() / size_t(columns)));
    ds->putAndInsertUint16(DCM_Columns, Uint16(columns));
    ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds->putAndInsertString(DCM_PhotometricInterpretation, spec.photometric);
    const bool bytes = spec.bitsStored <= 8;
    ds->putAndInsertUint16(DCM_BitsAllocated, bytes ? 8 : 16);
    ds->putAndInsertUint16(DCM_BitsStored, Uint16(spec.bitsStored));
    ds->putAndInsertUint16(DCM_HighBit, Uint16(spec.bitsStored - 1));
    ds->putAndInsertUint16(DCM_PixelRepresentation, spec.isSigned ? 1 : 0);
    if (*spec.slope) {
        ds->putAndInsertString(DCM_RescaleSlope, spec.slope);
        ds->putAndInsertString(DCM_RescaleIntercept, spec.intercept);
    }
    std::vector<Uint16> words;
    for (int value : spec.stored)
        words.push_back(Uint16(value & ((1 << spec.bitsStored) - 1)));
    if (bytes) {
        // Values up to 8 bits fit one byte each, so they are narrowed for 8-bit pixel data.
        const std::vector<Uint8> narrow(words.begin(), words.end());
        ds->putAndInsertUint8Array(DCM_PixelData, narrow.data(), static_cast<unsigned long>(narrow.size()));
    } else {
        ds->putAndInsertUint16Array(DCM_PixelData, words.data(), static_cast<unsigned long>(words.size()));
    }
    return image;
}

}

// The viewer windows grey images through its own table; what it shows must be what the toolkit renders itself,
// value for value, at the window's edges too.
TEST(ViewerImageWindow, EqualsTheToolkitsOwnRendering)
{
    // Each ramp has 64 values, enough for 16 columns by 4 rows.
    std::vector<int> ramp12, rampSigned, rampSigned12, every8, everySigned8;
    for (int i = 0; i < 64; ++i) {
        ramp12.push_back(i * 65);              // 0 to 4095
        rampSigned.push_back(i * 61 - 1950);   // -1950 to 1893
        rampSigned12.push_back(i * 65 - 2048); // -2048 to 2047, the ends of the table made for 12 bits
    }
    // Every byte value, in two rows long enough for whole runs of 64 pixels and a few over.
    for (int i = 0; i < 2 * 133; ++i) {
        // 7 and 256 share no factor, so the first 256 of the 266 values hit every byte value once.
        every8.push_back((i * 7) % 256);
        everySigned8.push_back((i * 7) % 256 - 128);
    }
    const GreyImage images[] = {
        {"12-bit MONOCHROME2", "MONOCHROME2", false, 12, ramp12, "", ""},
        {"12-bit MONOCHROME1, shown inverted", "MONOCHROME1", false, 12, ramp12, "", ""},
        {"signed 16-bit", "MONOCHROME2", true, 16, rampSigned, "", ""},
        {"signed 12-bit MONOCHROME1", "MONOCHROME1", true, 12, rampSigned, "", ""},
        {"signed 12-bit over its whole range", "MONOCHROME2", true, 12, rampSigned12, "", ""},
        {"rescaled to Hounsfield units", "MONOCHROME2", false, 12, ramp12, "1", "-1024"},
        {"rescaled with a slope", "MONOCHROME2", false, 12, ramp12, "0.5", "-100"},
        {"8-bit MONOCHROME2", "MONOCHROME2", false, 8, every8, "", ""},
        {"8-bit MONOCHROME1, shown inverted", "MONOCHROME1", false, 8, every8, "", ""},
        {"signed 8-bit", "MONOCHROME2", true, 8, everySigned8, "", ""},
    };
    const struct {
        double centre, width;
    } windows[] = {{40, 400}, {-600, 1500}, {1000, 200}, {2048, 4096}, {100.5, 1}, {0, 0.5}, {301.25, 77.5}};
    for (const GreyImage& spec : images) {
        SCOPED_TRACE(spec.name);
        // The 8-bit images are 133 columns by 2 rows, and the others 16 by 4.
        const int columns = spec.bitsStored <= 8 ? 133 : 16;
        QString error;
        auto image = ViewerImage::fromImage(makeGrey(spec, columns), &error);
        ASSERT_TRUE(image) << error.toStdString();
        // DCMTK's DicomImage reads the same dataset that the viewer holds.
        DicomImage toolkit(&platform::toolkitFile(image->dicom()), EXS_LittleEndianExplicit);
        const QSize size(image->width(), image->height());
        for (const auto& window : windows) {
            SCOPED_TRACE(testing::Message() << "window " << window.centre << "/" << window.width);
            image->display.WindowLevel = window.centre;
            image->display.WindowWidth = window.width;
            const QImage shown = image->render(size).image;
            ASSERT_EQ(shown.size(), size);
            // The toolkit is given a width of at least 1, so for the 0.5 window the viewer must
            // match the toolkit's width-1 output.
            toolkit.setWindow(window.centre, std::max(1.0, window.width));
            // The output has 8 bits per pixel and one byte per pixel, row by row, so index i pairs
            // with pixel (i % columns, i / columns).
            const auto* expected = static_cast<const Uint8*>(toolkit.getOutputData(8));
            ASSERT_TRUE(expected);
            for (int i = 0; i < size.width() * size.height(); ++i)
                ASSERT_EQ(shown.pixel(i % columns, i / columns), qRgb(expected[i], expected[i], expected[i]))
                    << "stored value " << spec.stored[size_t(i)];
        }
    }
}

// Drawn straight into a screen picture, a grey image shows what its rendered picture shows, and nothing is
// written outside the clip: a 12-bit image in small cells, and an 8-bit one in cells wide enough for whole runs of
// 64 pixels.
TEST(ViewerImageWindow, DrawingIntoAPictureEqualsTheRenderedPicture)
{
    // The 8-bit setup is the 12-bit layout scaled by 4 in image, cells and clip, so that its rows
    // are long enough for runs of 64.
    const struct {
        const char* name;
        int bitsStored, columns, rows, scale;
    } setups[] = {{"12-bit", 12, 48, 32, 1}, {"8-bit", 8, 192, 128, 4}};
    for (const auto& setup : setups) {
        SCOPED_TRACE(setup.name);
        std::vector<int> ramp;
        for (int i = 0; i < setup.columns * setup.rows; ++i)
            ramp.push_back((i * 37) % (1 << setup.bitsStored));
        QString error;
        auto image = ViewerImage::fromImage(
            makeGrey({"", "MONOCHROME2", false, setup.bitsStored, ramp, "", ""}, setup.columns), &error);
        ASSERT_TRUE(image) << error.toStdString();
        image->display.WindowLevel = setup.bitsStored == 8 ? 100 : 1500;
        image->display.WindowWidth = setup.bitsStored == 8 ? 150 : 2500;
        const struct {
            const char* name;
            bool stretch;
            double zoom;
            int scrollX;
        } cases[] = {{"zoomed in and panned", false, 2.5, 7}, {"stretched up", true, 1, 0}, {"zoom 1", false, 1, 0},
            {"zoomed out", false, 0.6, 0}, {"zoomed out and cut", false, 0.8, 0}, {"stretched down", true, 1, 0}};
        const int k = setup.scale;
        // The clip is a left strip plus a thin horizontal band, so part of each cell is outside
        // it.
        const QRegion clip = QRegion(QRect(0, 0, 45 * k, 200 * k)) + QRect(50 * k, 40 * k, 100 * k, 10 * k);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const bool small = std::string(c.name) == "stretched down" || std::string(c.name) == "zoomed out and cut";
            // The two small-cell cases use a 30 x 22 cell, scaled, so that the picture is cut or
            // shrunk.
            const QRect cell = small ? QRect(10, 20, 30 * k, 22 * k) : QRect(10, 20, 60 * k, 50 * k);
            image->display.StretchToFit = c.stretch;
            image->display.Zoom = c.zoom;
            image->display.ScrollX = c.scrollX;
            // A blue fill shows any pixel written outside the clip. expected is painted from
            // render's picture at the cell's corner plus its offset, under clip & cell.
            QImage expected(100 * k, 100 * k, QImage::Format_RGB32);
            expected.fill(Qt::blue);
            QImage direct = expected;
            const ImageRendering shown = image->render(cell.size());
            {
                QPainter painter(&expected);
                painter.setClipRegion(clip & cell);
                painter.drawImage(cell.topLeft() + shown.at, shown.image);
            }
            const auto drawn = image->drawInto(direct, cell, clip);
            ASSERT_TRUE(drawn);
            // The rectangle returned is the picture's placement cut to the cell.
            EXPECT_EQ(*drawn, QRect(cell.topLeft() + shown.at, shown.image.size()) & cell);
            EXPECT_EQ(direct, expected);
        }
    }
}

TEST(ViewerImageEmpty, AnEmptyImageDrawsNothing)
{
    ViewerImage empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.width(), 0);
    // An empty image has width 0 and renders as a null picture at any cell size.
    EXPECT_TRUE(empty.render(QSize(100, 100)).image.isNull());
}

// The starting window of a grey image is worked out with its pixels, which are decoded at their first need: a
// reading of the window before any paint gives it, and a window set before any paint stays.
TEST(ViewerImageWindow, TheStartingWindowIsWorkedOutAtItsFirstReading)
{
    std::vector<int> ramp;
    // The values run 300 to 300 + 63 * 50 = 3450.
    for (int i = 0; i < 64; ++i)
        ramp.push_back(300 + i * 50);
    const GreyImage spec {"", "MONOCHROME2", false, 12, ramp, "", ""};
    auto toolkitImage = makeGrey(spec, 16);
    DicomImage toolkit(&platform::toolkitFile(*toolkitImage), EXS_LittleEndianExplicit);
    // The toolkit's min/max window over the image's values is the reference for the starting
    // window.
    ASSERT_TRUE(toolkit.setMinMaxWindow(0));
    double level = 0, width = 0;
    toolkit.getWindow(level, width);

    QString error;
    auto read = ViewerImage::fromImage(makeGrey(spec, 16), &error);
    ASSERT_TRUE(read) << error.toStdString();
    // The copy is taken before any render, yet it already holds the worked-out window, so reading
    // display first is enough to trigger it.
    const ImageDisplay copied = read->display;
    EXPECT_EQ(copied.WindowLevel, level);
    EXPECT_EQ(copied.WindowWidth, width);
    EXPECT_EQ(read->display.WindowLevel, level);

    auto set = ViewerImage::fromImage(makeGrey(spec, 16), &error);
    ASSERT_TRUE(set) << error.toStdString();
    // A level set before the first paint is kept by the paint, while the width, left alone, is
    // worked out as the image's own.
    set->display.WindowLevel = 700;
    EXPECT_FALSE(set->render(QSize(16, 4)).image.isNull());
    EXPECT_EQ(set->display.WindowLevel, 700) << "set before the first paint";
    EXPECT_EQ(set->display.WindowWidth, width) << "still the image's own";
}
