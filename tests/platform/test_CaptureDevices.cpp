/*
 * Tests the capture device list and format queries: the test pattern is listed exactly once, as
 * the last name, and offers a known set of raw formats at 30 frames per second or fewer. Every
 * listed format has a positive size and rate. A device that does not exist gives no formats and an
 * error text.
 */
#include "platform/CaptureDevices.h"

#include "support/QtPrint.h"

#include <gtest/gtest.h>

using platform::VideoFormat;

TEST(CaptureDevices, TestPatternIsAlwaysListed)
{
    const QStringList names = platform::captureDeviceNames();
    EXPECT_EQ(names.count(platform::kTestPatternDevice), 1);
    // Real devices come first; the test pattern is always the last name.
    EXPECT_EQ(names.last(), platform::kTestPatternDevice);
}

TEST(CaptureDevices, TestPatternOffersCommonFormats)
{
    QString error;
    const auto formats = platform::captureFormats(platform::kTestPatternDevice, &error);
    EXPECT_EQ(error, "");
    // These three formats must be among those offered, found by equality.
    for (const VideoFormat& wanted : {VideoFormat{VideoFormat::kRaw, "I420", 1024, 768, 30, 1},
                                      VideoFormat{VideoFormat::kRaw, "YUY2", 1920, 1080, 25, 1},
                                      VideoFormat{VideoFormat::kRaw, "I420", 640, 480, 15, 1}})
        EXPECT_NE(std::find(formats.begin(), formats.end(), wanted), formats.end()) << wanted.label().toStdString();
    for (const VideoFormat& f : formats) {
        EXPECT_GT(f.width, 0);
        EXPECT_GT(f.height, 0);
        EXPECT_GT(f.rateNum, 0);
        // No format listed for the test pattern is faster than 30 frames per second.
        EXPECT_LE(f.framesPerSecond(), 30.0);
    }
}

TEST(CaptureDevices, AbsentDeviceHasNoFormatsAndSaysWhy)
{
    QString error;
    EXPECT_TRUE(platform::captureFormats(QStringLiteral("No Such Camera 4711"), &error).empty());
    EXPECT_NE(error, "");
}
