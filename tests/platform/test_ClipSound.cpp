/*
 * Checks the sound of live clips: the test pattern's tone input, the PCM formats a clip can take,
 * pausing, a source that ends early, chunking by interleave, a missing input, and playback.
 * withTone builds options that record the test pattern device's own sound input. record() runs one
 * whole clip through start, wait, an optional step, stop and finish, then returns readClip's
 * facts. The check that recurs is that the sound lasts as long as the pictures, within one frame
 * of kFrameMs.
 */
#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"
#include "platform/ClipEncoder.h"
#include "platform/MediaPlayer.h"
#include "platform/SoundInputs.h"
#include "support/DemuxedClip.h"
#include "support/LiveSource.h"
#include "support/WaitFor.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr qint64 kFrameMs = 34; // one picture at 30 fps, rounded up

// Gives options that record the test pattern device's own sound input. The format and interleave
// are passed on as given, their defaults included.
ClipOptions withTone(SoundFormat format = {}, int interleaveFrames = 0)
{
    ClipOptions options;
    options.soundInput = soundInputOf(kTestPatternDevice);
    options.soundFormat = format;
    options.interleaveFrames = interleaveFrames;
    return options;
}

// Records until the encoder has taken the given pictures, runs between (if any), stops and waits for the file
// (at path, or in a folder of its own).
ClipFacts record(LiveSource& live, const ClipOptions& options, qint64 pictures,
    const std::function<void(ClipEncoder&)>& between = {}, QString path = {})
{
    // The temporary folder lives only until this function returns, so the clip is read before
    // then. A caller that keeps the file passes a path in a folder of its own.
    QTemporaryDir dir;
    if (path.isEmpty())
        path = dir.filePath("clip.avi");
    ClipEncoder encoder;
    QSignalSpy finished(&encoder, &ClipEncoder::finished);
    EXPECT_EQ(encoder.startLive(live.session, path, options), "");
    // EXPECT rather than ASSERT, so that a slow clip is still stopped and read.
    EXPECT_TRUE(waitFor([&] { return encoder.framesPushed() >= pictures; }, 15000));
    if (between)
        between(encoder);
    encoder.stop();
    EXPECT_TRUE(waitFor([&] { return finished.count() == 1; }, 20000));
    // value() gives an empty variant where no signal came, so a missing announcement fails the
    // check instead of reading out of range.
    EXPECT_EQ(finished.value(0).value(0).toInt(), 0) << finished.value(0).value(1).toString().toStdString();
    return readClip(path);
}

}

TEST(ClipSound, TheTestPatternHasAToneForItsSound)
{
    EXPECT_EQ(soundInputOf(kTestPatternDevice), kTestToneInput);
}

TEST(ClipSound, TheChosenFormatIsThePcmOfTheClipAndAsLongAsItsPictures)
{
    struct Case {
        SoundFormat format;
        QString sampleFormat; // "" where the input's own is kept
        int rate;
        int channels;
    };
    // SoundFormat is given as rate, bits and channels. 16 bits come out as S16LE and 8 bits as U8
    // PCM. The last case keeps the input's own format, so only its length is checked.
    const Case cases[] = {
        {{22050, 16, 2}, "S16LE", 22050, 2},
        {{8000, 8, 1}, "U8", 8000, 1},
        {{48000, 16, 1}, "S16LE", 48000, 1},
        {{11025, 8, 2}, "U8", 11025, 2},
        {{}, "", 0, 0},
    };
    LiveSource live;
    ASSERT_EQ(live.error, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const ClipFacts facts = record(live, withTone(c.format), 30);
        ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
        ASSERT_TRUE(facts.hasAudio);
        if (!c.sampleFormat.isEmpty()) {
            EXPECT_EQ(facts.audioFormat, c.sampleFormat);
            EXPECT_EQ(facts.audioRate, c.rate);
            EXPECT_EQ(facts.audioChannels, c.channels);
        }
        // 30 pictures are about 1000 ms, so more than 500 ms shows that the sound runs through
        // most of the clip.
        EXPECT_GT(facts.audioMs(), 500);
        EXPECT_NEAR(facts.audioMs(), facts.frames * 1000 / 30, kFrameMs);
    }
}

TEST(ClipSound, APauseLeavesOutTheSoundAsWellAsThePictures)
{
    LiveSource live;
    ASSERT_EQ(live.error, "");
    // 15 pictures before the pause and 15 after make about 1000 ms of clip. If the 0.8 s pause
    // were kept, the sound would run past 1500 ms.
    const ClipFacts facts = record(live, withTone({22050, 16, 2}), 15, [](ClipEncoder& encoder) {
        encoder.pause();
        QThread::msleep(800);
        encoder.resume();
        const qint64 atResume = encoder.framesPushed();
        EXPECT_TRUE(waitFor([&] { return encoder.framesPushed() >= atResume + 15; }, 10000));
    });
    ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
    EXPECT_NEAR(facts.audioMs(), facts.frames * 1000 / 30, kFrameMs);
    EXPECT_LT(facts.audioMs(), 1500) << "the 0.8 s of the pause are not in the sound";
}

TEST(ClipSound, AClipWhoseSourceEndedHasSoundAsLongAsItsPictures)
{
    LiveSource live;
    ASSERT_EQ(live.error, "");
    // Stopping the capture session ends the pictures while the tone input keeps delivering. The
    // 500 ms wait gives that extra sound time to arrive.
    const ClipFacts facts = record(live, withTone({44100, 16, 2}), 20, [&](ClipEncoder&) {
        live.session.stop();
        // The sound input goes on; the clip must not.
        QThread::msleep(500);
    });
    ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
    EXPECT_NEAR(facts.audioMs(), facts.frames * 1000 / 30, kFrameMs);
}

TEST(ClipSound, TheSoundIsWrittenInChunksOfTheInterleave)
{
    LiveSource live;
    ASSERT_EQ(live.error, "");
    // An interleave of 1, 5 or 10 pictures per sound chunk.
    for (int every : {1, 5, 10}) {
        SCOPED_TRACE(every);
        const ClipFacts facts = record(live, withTone({22050, 16, 1}, every), 60);
        ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
        // The chunk count should be the pictures divided by the interleave. For example, 60
        // pictures every 5 give 12 chunks, with a tolerance of 2 + 12 / 10 = 3.2, so the slack
        // grows with the count.
        EXPECT_NEAR(double(facts.audioChunks), double(facts.frames) / every, 2.0 + facts.frames / every / 10.0);
        EXPECT_NEAR(facts.audioMs(), facts.frames * 1000 / 30, kFrameMs);
    }
}

TEST(ClipSound, AMissingSoundInputRecordsTheClipWithoutSoundAndSaysSoOnce)
{
    LiveSource live;
    ASSERT_EQ(live.error, "");
    QTemporaryDir dir;
    ClipEncoder encoder;
    // A sound input that is not there must be reported once through soundLost, by name. The
    // pictures are still recorded and the clip ends with code 0.
    QSignalSpy lost(&encoder, &ClipEncoder::soundLost);
    QSignalSpy finished(&encoder, &ClipEncoder::finished);
    ClipOptions options;
    options.soundInput = QStringLiteral("No Such Microphone");
    ASSERT_EQ(encoder.startLive(live.session, dir.filePath("silent.avi"), options), "");
    ASSERT_TRUE(waitFor([&] { return encoder.framesPushed() >= 20; }, 10000));
    encoder.stop();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 20000));
    EXPECT_EQ(finished.value(0).value(0).toInt(), 0);
    ASSERT_EQ(lost.count(), 1);
    EXPECT_TRUE(lost.value(0).value(0).toString().contains("No Such Microphone"));
    const ClipFacts facts = readClip(dir.filePath("silent.avi"));
    ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
    EXPECT_FALSE(facts.hasAudio);
    EXPECT_GE(facts.frames, 20);
}

TEST(ClipSound, AClipWithSoundPlaysToItsEndWithItsSound)
{
    LiveSource live;
    ASSERT_EQ(live.error, "");
    QTemporaryDir dir;
    const QString path = dir.filePath("played.avi");
    ASSERT_TRUE(record(live, withTone({44100, 16, 2}), 30, {}, path).hasAudio);
    MediaPlayer player;
    bool ended = false;
    // ended is set by endOfStream, so the clip must play to its end within 10 s.
    QObject::connect(&player, &MediaPlayer::endOfStream, [&] { ended = true; });
    ASSERT_EQ(player.open(path), "");
    EXPECT_TRUE(player.hasSound());
    ASSERT_EQ(player.play(), "");
    EXPECT_TRUE(waitFor([&] { return ended; }, 10000));

    // A silent clip has none to play.
    const QString silent = dir.filePath("silent.avi");
    // Empty options give no sound input, so this clip is silent.
    ASSERT_TRUE(record(live, {}, 10, {}, silent).ok());
    ASSERT_EQ(player.open(silent), "");
    EXPECT_FALSE(player.hasSound());
}
