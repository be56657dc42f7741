/*
 * Checks that VideoPreviewWidget paints the live frame letterboxed on black. It also checks that,
 * with a repaint interval, frames that arrive too soon are held back and only the newest is shown,
 * and that clear drops the frame.
 */
#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"
#include "support/QtPrint.h"
#include "support/WaitFor.h"
#include "ui/VideoPreviewWidget.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

QImage rendered(QWidget& widget)
{
    // Converting to RGB32 lets pixels be compared directly with qRgb values.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}

TEST(VideoPreviewWidget, DrawsTheLiveFrameFittedOnBlack)
{
    platform::CaptureSession session;
    session.setDevice(platform::kTestPatternDevice);
    session.setFormat(platform::VideoFormat{platform::VideoFormat::kRaw, "I420", 640, 480, 30, 1});
    VideoPreviewWidget preview;
    preview.resize(800, 300);
    QObject::connect(&session, &platform::CaptureSession::frameReady, &preview, &VideoPreviewWidget::setFrame);
    ASSERT_EQ(session.start(), "");
    ASSERT_TRUE(waitFor([&] { return !preview.frame().isNull(); }));

    // 640 x 480 in an 800 x 300 widget scales by 300/480 = 0.625 to 400 x 300. That leaves black
    // columns 0 to 199 and 600 to 799, so x = 10 and x = 790 fall on the bars and x = 205 falls
    // just inside the picture.
    const QImage shown = rendered(preview);
    // A 4:3 picture in a wide widget: 400 pixels wide in the middle, black bars left and right.
    EXPECT_EQ(shown.pixel(10, 150), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(790, 150), qRgb(0, 0, 0));
    EXPECT_GT(qGray(shown.pixel(205, 20)), 150);  // the test pattern's white bar

    preview.clear();
    EXPECT_TRUE(preview.frame().isNull());
    EXPECT_EQ(rendered(preview).pixel(400, 150), qRgb(0, 0, 0));
}

TEST(VideoPreviewWidget, WithARepaintIntervalAFrameThatComesSoonerWaitsAndOnlyTheNewestIsShown)
{
    VideoPreviewWidget preview;
    preview.setRepaintInterval(66);
    QImage frames[3];
    for (int i = 0; i < 3; ++i) {
        frames[i] = QImage(4, 3, QImage::Format_RGB888);
        frames[i].fill(QColor(i * 100, 0, 0));
    }
    preview.setFrame(frames[0]);
    preview.setFrame(frames[1]);
    preview.setFrame(frames[2]);
    // The first frame is shown at once; the two that follow within the interval wait.
    EXPECT_EQ(preview.frame().cacheKey(), frames[0].cacheKey());
    ASSERT_TRUE(waitFor([&] { return preview.frame().cacheKey() == frames[2].cacheKey(); }));

    // A cleared picture shows no frame that was waiting.
    preview.setFrame(frames[1]);
    preview.clear();
    // 150 ms is more than twice the 66 ms interval, so any frame still waiting would have been
    // shown by then.
    QTest::qWait(150);
    EXPECT_TRUE(preview.frame().isNull());
}
