/*
 * Tests MediaPlayer on the clip recorded by RecordedClipSuite: open shows a first frame paused,
 * play runs to endOfStream, pause holds the position, seek moves it, a second open replaces the
 * first, and bad files give error texts. Each call returns an empty string on success and a
 * message otherwise. Frames and positions arrive after the call returns, so the tests wait for
 * them with waitFor instead of checking at once.
 */
#include "platform/MediaPlayer.h"
#include "support/ClipFixture.h"
#include "support/QtPrint.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using platform::MediaPlayer;

class MediaPlayerTest : public RecordedClipSuite { };

TEST_F(MediaPlayerTest, OpenShowsTheFirstFramePaused)
{
    MediaPlayer player;
    QImage shown;
    QObject::connect(&player, &MediaPlayer::frameReady, [&](const QImage& f) { shown = f; });
    ASSERT_EQ(player.open(s_clip), "");
    EXPECT_EQ(player.fileName(), s_clip);
    EXPECT_FALSE(player.isPlaying());
    ASSERT_TRUE(waitFor([&] { return !shown.isNull(); }));
    EXPECT_EQ(shown.size(), QSize(320, 240));
    EXPECT_GT(player.durationMs(), 0);
}

TEST_F(MediaPlayerTest, PlaysToTheEndAndStopsBackAtTheStart)
{
    MediaPlayer player;
    bool ended = false;
    QObject::connect(&player, &MediaPlayer::endOfStream, [&] { ended = true; });
    ASSERT_EQ(player.open(s_clip), "");
    ASSERT_EQ(player.play(), "");
    EXPECT_TRUE(player.isPlaying());
    // Playing the clip to its end is given up to 10000 ms.
    ASSERT_TRUE(waitFor([&] { return ended; }, 10000));
    EXPECT_FALSE(player.isPlaying());

    ASSERT_EQ(player.stop(), "");
    // After stop the position must come back to 0.
    EXPECT_TRUE(waitFor([&] { return player.positionMs() == 0; }));
}

TEST_F(MediaPlayerTest, PauseHoldsThePosition)
{
    MediaPlayer player;
    ASSERT_EQ(player.open(s_clip), "");
    ASSERT_EQ(player.play(), "");
    // 300 ms of play moves the position past 0, and the second 300 ms checks that the paused
    // position does not change.
    QThread::msleep(300);
    ASSERT_EQ(player.pause(), "");
    const qint64 held = player.positionMs();
    EXPECT_GT(held, 0);
    QThread::msleep(300);
    EXPECT_EQ(player.positionMs(), held);
}

TEST_F(MediaPlayerTest, SeekMovesThePosition)
{
    MediaPlayer player;
    ASSERT_EQ(player.open(s_clip), "");
    ASSERT_EQ(player.seek(500), "");
    // After seeking to 500 ms, any position of at least 400 ms is accepted.
    EXPECT_TRUE(waitFor([&] { return player.positionMs() >= 400; }));
}

TEST_F(MediaPlayerTest, OpeningASecondClipReplacesTheFirst)
{
    const QString second = s_dir->filePath("second.avi");
    // Its 160 by 120 frames tell it apart from the first clip's.
    ASSERT_EQ(recordTestClip(second, 500, 160, 120), "");
    MediaPlayer player;
    ASSERT_EQ(player.open(s_clip), "");
    QImage shown;
    // Only a 160 by 120 frame ends the wait, so late frames of the first clip cannot pass the
    // test.
    QObject::connect(&player, &MediaPlayer::frameReady, [&](const QImage& f) { shown = f; });
    ASSERT_EQ(player.open(second), "");
    EXPECT_EQ(player.fileName(), second);
    ASSERT_TRUE(waitFor([&] { return shown.size() == QSize(160, 120); }));
}

TEST(MediaPlayer, BadFilesGiveAnErrorText)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray content; // null: no file
    };
    // The size of 16 is given because the literal holds zero bytes, which would otherwise end it
    // early.
    QByteArray truncatedAvi("RIFF\x10\x00\x00\x00"
                            "AVI LIST",
        16);
    const Case cases[] = {
        {"missing.avi", QByteArray()},
        {"text.avi", QByteArray("this is not a video\n")},
        {"empty.avi", QByteArray("")},
        {"truncated.avi", truncatedAvi},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        if (!c.content.isNull()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        MediaPlayer player;
        // A failed open leaves no file name, play refuses, and the duration reads -1.
        EXPECT_NE(player.open(path), "") << c.name;
        EXPECT_EQ(player.fileName(), "") << c.name;
        EXPECT_NE(player.play(), "") << c.name;
        EXPECT_EQ(player.durationMs(), -1) << c.name;
    }
}
