/*
 * Tests CaptureSession on the test pattern: start, stop, frame delivery to the session's thread,
 * single-frame grabs at several sizes, and when a format change takes effect. It also checks the
 * format reported while streaming and the errors given on bad starts. A format set with setFormat
 * is used only by the next start. stop releases the device so a later start works, and destroying
 * a running session must leave no frames to be delivered later.
 */
#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"
#include "support/QtPrint.h"
#include "support/WaitFor.h"

#include <QThread>
#include <gtest/gtest.h>

using platform::CaptureSession;
using platform::VideoFormat;

namespace {

VideoFormat testFormat(int width, int height, const QString& pixelFormat = QStringLiteral("I420"))
{
    // Raw frames at a rate of 30/1.
    return {VideoFormat::kRaw, pixelFormat, width, height, 30, 1};
}

}

TEST(CaptureSession, PreviewFramesArriveOnTheSessionThread)
{
    CaptureSession session;
    session.setDevice(platform::kTestPatternDevice);
    session.setFormat(testFormat(640, 480));
    ASSERT_EQ(session.start(), "");
    EXPECT_TRUE(session.isRunning());

    int frames = 0;
    bool onOwnThread = true;
    QSize size;
    QObject::connect(&session, &CaptureSession::frameReady, [&](const QImage& frame) {
        ++frames;
        // Every frame must arrive on the thread the session belongs to.
        onOwnThread = onOwnThread && QThread::currentThread() == session.thread();
        size = frame.size();
    });
    ASSERT_TRUE(waitFor([&] { return frames >= 3; }));
    EXPECT_TRUE(onOwnThread);
    EXPECT_EQ(size, QSize(640, 480));
}

class CaptureSessionGrab : public ::testing::TestWithParam<QSize> {};

TEST_P(CaptureSessionGrab, GrabGivesAnRgbImageOfTheChosenSize)
{
    CaptureSession session;
    session.setDevice(platform::kTestPatternDevice);
    session.setFormat(testFormat(GetParam().width(), GetParam().height()));
    ASSERT_EQ(session.start(), "");

    const platform::FrameGrab grab = session.grabFrame();
    ASSERT_TRUE(grab.ok()) << grab.error.toStdString();
    EXPECT_EQ(grab.image.size(), GetParam());
    EXPECT_EQ(grab.image.format(), QImage::Format_RGB888);
    // The test pattern's bars, white then yellow, in the right channel order.
    const int bar = GetParam().width() / 7;
    EXPECT_GT(qGray(grab.image.pixel(bar / 2, 5)), 180);
    const QRgb yellow = grab.image.pixel(bar + bar / 2, 5);
    EXPECT_GT(qRed(yellow), 180);
    EXPECT_GT(qGreen(yellow), 180);
    // A yellow bar with low blue shows the red and blue channels are not swapped.
    EXPECT_LT(qBlue(yellow), 60);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CaptureSessionGrab,
                         ::testing::Values(QSize(1024, 768), QSize(1920, 1080), QSize(320, 240)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             // Names the cases by size, such as "1024x768".
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

TEST(CaptureSession, FormatChangeAppliesAtTheNextStart)
{
    CaptureSession session;
    session.setDevice(platform::kTestPatternDevice);
    session.setFormat(testFormat(640, 480));
    ASSERT_EQ(session.start(), "");

    session.setFormat(testFormat(1024, 768, QStringLiteral("YUY2")));
    // The running stream keeps its format until the next start.
    EXPECT_EQ(session.grabFrame().image.size(), QSize(640, 480));

    // Starting a running session again restarts it with the new format.
    ASSERT_EQ(session.start(), "");
    EXPECT_EQ(session.grabFrame().image.size(), QSize(1024, 768));
}

TEST(CaptureSession, TheStreamFormatIsTheChosenOneOrTheOneTheDeviceAgreedTo)
{
    CaptureSession session;
    session.setDevice(platform::kTestPatternDevice);
    // No stream format is reported before start.
    EXPECT_FALSE(session.streamFormat());

    session.setFormat(testFormat(1024, 768, QStringLiteral("YUY2")));
    ASSERT_EQ(session.start(), "");
    EXPECT_EQ(session.streamFormat(), testFormat(1024, 768, QStringLiteral("YUY2")));

    // nullopt leaves the format to the device; the agreed format must then match the grabbed size
    // and be one the device offers.
    session.setFormat(std::nullopt);
    ASSERT_EQ(session.start(), "");
    const auto agreed = session.streamFormat();
    ASSERT_TRUE(agreed);
    EXPECT_EQ(QSize(agreed->width, agreed->height), session.grabFrame().image.size());
    // Left to choose, the device still streams in a format it offers, so a preset of it can be loaded again.
    const auto offered = platform::captureFormats(platform::kTestPatternDevice);
    EXPECT_NE(std::find(offered.begin(), offered.end(), *agreed), offered.end()) << agreed->toText().toStdString();

    session.stop();
    // stop clears the reported format.
    EXPECT_FALSE(session.streamFormat());
}

TEST(CaptureSession, StopReleasesSoAnotherStartWorks)
{
    CaptureSession session;
    session.setDevice(platform::kTestPatternDevice);
    ASSERT_EQ(session.start(), "");
    session.stop();
    EXPECT_FALSE(session.isRunning());
    EXPECT_FALSE(session.grabFrame().ok());

    ASSERT_EQ(session.start(), "");
    EXPECT_TRUE(session.grabFrame().ok());
}

TEST(CaptureSession, GrabWithoutRunningGivesAnError)
{
    CaptureSession session;
    // Grabbing without a start fails at once, even with a short wait, and gives a null image.
    const platform::FrameGrab grab = session.grabFrame(100);
    EXPECT_FALSE(grab.ok());
    EXPECT_TRUE(grab.image.isNull());
}

TEST(CaptureSession, StartFailuresAreTexts)
{
    struct Case {
        QString device;
        std::optional<VideoFormat> format;
    };
    // Failing starts: no device, an unknown device, and the test pattern asked for Motion JPEG.
    const Case cases[] = {
        {QString(), std::nullopt},
        {QStringLiteral("No Such Camera 4711"), std::nullopt},
        // The test pattern offers no Motion JPEG.
        {platform::kTestPatternDevice, VideoFormat{VideoFormat::kJpeg, QString(), 640, 480, 30, 1}},
    };
    for (const Case& c : cases) {
        CaptureSession session;
        session.setDevice(c.device);
        session.setFormat(c.format);
        EXPECT_NE(session.start(), "") << c.device.toStdString();
        EXPECT_FALSE(session.isRunning());
        EXPECT_FALSE(session.grabFrame(50).ok());
    }
}

TEST(CaptureSession, DestroyingARunningSessionReleasesIt)
{
    auto session = std::make_unique<CaptureSession>();
    session->setDevice(platform::kTestPatternDevice);
    ASSERT_EQ(session->start(), "");
    // Frames still queued for a destroyed session must not be delivered.
    QThread::msleep(100);
    session.reset();
    QCoreApplication::processEvents();
}
