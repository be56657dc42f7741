/*
 * Tests PinFormat over the fixed list kCard. load reads a saved format and takes it when offered,
 * otherwise the first offered format with the same size and rate, otherwise it fails and leaves
 * current untouched. The tests also cover save, which needs a current format, supported, which
 * needs at least one offered format, grabbedFrameFormats, and the test-pattern device's offer.
 */
#include "capture/ops/PinFormat.h"
#include "platform/CaptureDevices.h"
#include "support/QtPrint.h"
#include "support/VideoFormats.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::VideoFormat;

namespace {

// ASSERT_TRUE works here because the helper returns void.
void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Two entries share 1920x1080 at the rate raw and jpeg use when none is given, and a third has the
// same size at 60, so matching by size alone would be ambiguous.
const std::vector<VideoFormat> kCard = {
    raw("YUY2", 640, 480), raw("YUY2", 1920, 1080), jpeg(1920, 1080), jpeg(1920, 1080, 60), raw("NV12", 1280, 720, 25)};

struct LoadCase {
    const char* name;
    VideoFormat saved;
    // taken is the format load must set, or nullopt when load must fail.
    std::optional<VideoFormat> taken;
};

class PinFormatLoad : public ::testing::TestWithParam<LoadCase> { };

}

TEST_P(PinFormatLoad, TakesTheSavedFormatOrTheFirstOfferedAtItsSizeAndRate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mtsave.mt");
    ASSERT_EQ(platform::saveVideoFormat(path, GetParam().saved), "");

    PinFormat pin(kCard);
    // current is preset so the test can see that a failed load leaves it unchanged.
    pin.current = raw("YUY2", 640, 480);
    QString error;
    const bool loaded = pin.load(path, &error);
    EXPECT_EQ(loaded, GetParam().taken.has_value());
    EXPECT_EQ(pin.current, GetParam().taken ? GetParam().taken : raw("YUY2", 640, 480));
    EXPECT_EQ(error.isEmpty(), loaded) << error.toStdString();
}

// For example, RGB at 1920x1080 takes YUY2 1920x1080, because that comes before the MJPEG entry of
// the same size and rate in kCard. NV12 at 1280x720 is offered only at 25, so a saved rate of 30
// fails.
INSTANTIATE_TEST_SUITE_P(Cases, PinFormatLoad,
    ::testing::Values(LoadCase {"Offered", jpeg(1920, 1080, 60), jpeg(1920, 1080, 60)},
        LoadCase {"GrabbedFrameOfAnOfferedSize", raw("RGB", 1920, 1080), raw("YUY2", 1920, 1080)},
        LoadCase {"OtherPixelFormatOfAnOfferedSize", raw("I420", 1280, 720, 25), raw("NV12", 1280, 720, 25)},
        LoadCase {"SizeNotOffered", raw("YUY2", 1024, 768), std::nullopt},
        LoadCase {"RateNotOffered", raw("NV12", 1280, 720, 30), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PinFormat, AMissingOrDamagedFileLeavesTheFormatAsItWas)
{
    QTemporaryDir dir;
    PinFormat pin(kCard);
    QString error;
    EXPECT_FALSE(pin.load(dir.filePath("none.mt"), &error));
    EXPECT_FALSE(error.isEmpty());
    // current starts empty and stays empty after a failed load.
    EXPECT_FALSE(pin.current);

    writeText(dir.filePath("bad.mt"), "video/x-raw, width=(int)abc");
    EXPECT_FALSE(pin.load(dir.filePath("bad.mt"), &error));
    EXPECT_FALSE(pin.current);
}

TEST(PinFormat, SavingWritesTheCurrentFormatAndCreatesTheFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data/mtsave.mt");
    PinFormat pin(kCard);
    // Without a current format, save returns an error and writes no file.
    EXPECT_NE(pin.save(path), "");
    EXPECT_FALSE(QFile::exists(path));

    pin.current = jpeg(1920, 1080);
    ASSERT_EQ(pin.save(path), "");
    EXPECT_EQ(platform::loadVideoFormat(path, nullptr), jpeg(1920, 1080));
}

TEST(PinFormat, AnOutputWithoutFormatsIsNotSupported)
{
    EXPECT_FALSE(PinFormat({}).supported());
    EXPECT_TRUE(PinFormat(kCard).supported());
}

TEST(PinFormat, TheGrabbedFrameIsRgbAtEverySizeAndRateOfTheSource)
{
    const std::vector<VideoFormat> expected = {
        raw("RGB", 640, 480), raw("RGB", 1920, 1080), raw("RGB", 1920, 1080, 60), raw("RGB", 1280, 720, 25)};
    // Five offered formats give four RGB formats: the YUY2 and MJPEG entries at 1920x1080 with the
    // same rate collapse into one.
    EXPECT_EQ(grabbedFrameFormats(kCard), expected);
}

TEST(PinFormat, TheTestPatternOffersTheBenchmarkSizes)
{
    const PinFormat pin(platform::captureFormats(platform::kTestPatternDevice));
    ASSERT_TRUE(pin.supported());
    for (const VideoFormat& f : {raw("YUY2", 1024, 768), raw("I420", 1920, 1080)})
        EXPECT_NE(std::find(pin.offered().begin(), pin.offered().end(), f), pin.offered().end())
            << f.label().toStdString();
}
