/*
 * Drives a MediaPlayerControl through its own widgets on the clip s_clip from RecordedClipSuite,
 * checking play state, button text, position, slider and time label. setFilename starts playback
 * at once, and position and end of clip arrive asynchronously, so waitFor polls for them.
 */
#include "viewer/MediaPlayerControl.h"

#include "support/ClipFixture.h"
#include "support/QtPrint.h"
#include "support/WaitFor.h"
#include "ui/VideoPreviewWidget.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh player on the suite's shared recorded clip.
class PlayerControl : public RecordedClipSuite {
protected:
    MediaPlayerControl player;
};

}

TEST_F(PlayerControl, ItsButtonsPauseResumeAndStop)
{
    QSignalSpy errors(&player, &MediaPlayerControl::errorOccurred);
    player.setFilename(s_clip);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.playButton->text(), "Pause");
    // Playback must pass 200 ms first, so that the later return to 0 by Stop is a real change.
    ASSERT_TRUE(waitFor([&] { return player.positionMs() > 200; }));

    QTest::mouseClick(player.playButton, Qt::LeftButton);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.playButton->text(), "Play");

    QTest::mouseClick(player.stopButton, Qt::LeftButton);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(waitFor([&] { return player.positionMs() == 0 && player.positionSlider->value() == 0; }));

    QTest::mouseClick(player.playButton, Qt::LeftButton);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(PlayerControl, TheEndOfTheClipGoesBackToTheStartReadyToPlayAgain)
{
    player.setFilename(s_clip);
    // Up to 10 seconds are allowed for the clip to play through. At its end the player stops,
    // keeps its file and rewinds to 0.
    ASSERT_TRUE(waitFor([&] { return !player.isPlaying(); }, 10000));
    EXPECT_EQ(player.playButton->text(), "Play");
    EXPECT_EQ(player.filename(), s_clip);
    EXPECT_TRUE(waitFor([&] { return player.positionMs() == 0; }));
    EXPECT_TRUE(waitFor([&] { return player.timeLabel->text().startsWith("0:00 / "); }));
}

TEST_F(PlayerControl, TheSliderSeeks)
{
    player.setFilename(s_clip);
    QTest::mouseClick(player.playButton, Qt::LeftButton);
    ASSERT_FALSE(player.isPlaying());
    // The slider's range is set only once the clip's length is known, so the test waits for a
    // maximum above 500 before seeking there while paused.
    ASSERT_TRUE(waitFor([&] { return player.positionSlider->maximum() > 500; }));
    player.positionSlider->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_TRUE(waitFor([&] { return player.positionMs() > 500; }));
}
