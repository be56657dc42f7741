/*
 * Checks the capture test window with only the "Test Pattern" device present. The tests cover
 * which menu commands that device enables, how a run counts and beeps once per frame until Esc or
 * a click ends it, how turning preview off freezes the picture while frames are still counted, and
 * that Exit closes the window during a run. SetUp makes the app report that one device, shows the
 * window and requires its capture session to be running, so every test starts from a live preview.
 */
#include "capture/CaptureWindow.h"
#include "capture/frmCAPTEST.h"
#include "platform/CaptureSession.h"
#include "support/AppFixture.h"
#include "support/WaitFor.h"
#include "ui/VideoPreviewWidget.h"

#include <QAction>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device list is replaced before the window is shown, so the window finds exactly one
        // device when it loads.
        f.app->captureDeviceNames = [] { return QStringList {"Test Pattern"}; };
        f.app->windows.show("frmCAPTEST");
        w = f.app->windows.get<frmCAPTEST>();
        // A fatal failure here makes gtest skip the test body, so no test runs without a running
        // session.
        ASSERT_TRUE(w && w->capWindow->session() && w->capWindow->session()->isRunning());
    }

    // The commands that a run disables and the Test Pattern enables.
    QList<QAction*> commands() const { return {w->mnuStart, w->mnuFormat, w->mnuPreview}; }

    AppFixture f;
    frmCAPTEST* w = nullptr;
};

}

TEST_F(CaptureTest, TheTestPatternOffersItsFormatsAndNoSourceDisplayOrCompressionDialog)
{
    const auto format = w->capWindow->session()->streamFormat();
    ASSERT_TRUE(format);
    // The preview is sized from the stream format, so a 640 by 480 format gives a 640x480 picture.
    EXPECT_EQ(w->capWindow->picture()->size(), QSize(format->width, format->height));
    // The Test Pattern leaves Source, Display and Compression disabled, while Start, Format and
    // Preview stay enabled.
    const std::pair<QAction*, bool> expected[] = {{w->mnuStart, true}, {w->mnuFormat, true}, {w->mnuSource, false},
        {w->mnuDisplay, false}, {w->mnuCompression, false}, {w->mnuPreview, true}};
    for (const auto& [action, enabled] : expected)
        EXPECT_EQ(action->isEnabled(), enabled) << action->text().toStdString();
    EXPECT_TRUE(w->mnuPreview->isChecked());
}

TEST_F(CaptureTest, StartCountsAndBeepsForEveryFrameUntilEscOrAClickEndsIt)
{
    const std::pair<const char*, std::function<void()>> enders[] = {
        {"Esc", [this] { QTest::keyClick(w, Qt::Key_Escape); }},
        {"click", [this] { QTest::mouseClick(w->capWindow->picture(), Qt::LeftButton); }},
    };
    // Both enders run in the same window one after the other, so the second run also proves the
    // first left the window ready to start again.
    for (const auto& [name, end] : enders) {
        SCOPED_TRACE(name);
        // Beeps are measured from this run only, so the expectation below holds only if
        // framesCounted restarts at each Start.
        const int beepsBefore = f.prompter.beeps();
        w->mnuStart->trigger();
        ASSERT_TRUE(w->streaming());
        for (QAction* a : commands())
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        // At least three frames must arrive before the run is ended, so the count and beep checks
        // are not met by an empty run.
        ASSERT_TRUE(waitFor([&] { return w->framesCounted() >= 3; }));
        end();
        EXPECT_FALSE(w->streaming());
        const int counted = w->framesCounted();
        // Each counted frame beeps once, so four counted frames must add exactly four beeps.
        EXPECT_EQ(f.prompter.beeps() - beepsBefore, counted);
        EXPECT_EQ(w->lblFrames->text(), QString("Captured %1 frames.").arg(counted));
        // No frame is counted after the end.
        QTest::qWait(200);
        EXPECT_EQ(w->framesCounted(), counted);
        for (QAction* a : commands())
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    }
}

TEST_F(CaptureTest, PreviewOffStopsThePictureWhileTheStreamIsStillCaptured)
{
    VideoPreviewWidget* picture = w->capWindow->picture();
    // Waiting for a first frame makes the cacheKey taken below belong to a real image.
    ASSERT_TRUE(waitFor([&] { return !picture->frame().isNull(); }));
    w->mnuPreview->trigger();
    EXPECT_FALSE(w->mnuPreview->isChecked());
    // The pause lets a frame already on its way land before the key is read, so a late frame is
    // not mistaken for one shown with preview off.
    QTest::qWait(200);
    const qint64 shown = picture->frame().cacheKey();

    w->mnuStart->trigger();
    ASSERT_TRUE(waitFor([&] { return w->framesCounted() >= 5; }));
    QTest::keyClick(w, Qt::Key_Escape);
    // The key is unchanged although at least five frames were counted, so the stream ran without
    // reaching the picture.
    EXPECT_EQ(picture->frame().cacheKey(), shown);

    w->mnuPreview->trigger();
    EXPECT_TRUE(w->mnuPreview->isChecked());
    EXPECT_TRUE(waitFor([&] { return picture->frame().cacheKey() != shown; }));
}

TEST_F(CaptureTest, ExitEndsARunAndClosesTheWindow)
{
    w->mnuStart->trigger();
    // Exit is triggered while the run is still going.
    w->mnuExit->trigger();
    EXPECT_FALSE(f.app->windows.isLoaded("frmCAPTEST"));
}
