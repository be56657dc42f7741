/*
 * Checks the clip encoder from the outside: the codec list, live recording from a capture session,
 * pausing, re-encoding a file to its end, sorting input files, refusing what cannot start, and
 * ending at once. Each test starts an encoder and drives it by polling framesPushed or by waiting
 * on its finished signal. It then inspects the written AVI through the facts readClip returns:
 * caps, size, frame count and duration. Timings divide by 30 frames per second, so one frame is
 * about 33 ms, and tolerances of 34 ms allow about one frame either way.
 */
#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"
#include "platform/ClipEncoder.h"
#include "support/ClipFixture.h"
#include "support/DemuxedClip.h"
#include "support/LiveSource.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Holds what the finished signal carried. exitCode starts at -1 so that a clip that never
// announced its end cannot pass for a clean one with code 0.
struct Finish {
    int exitCode = -1;
    QString error;
};

// Stops the clip and waits for its finished event.
Finish stopAndWait(ClipEncoder& encoder)
{
    Finish result;
    bool done = false;
    // The connection is made before stop() is called, so an end announced from inside stop() is
    // caught as well as a later one.
    QObject::connect(&encoder, &ClipEncoder::finished, [&](int code, const QString& error) {
        result = {code, error};
        done = true;
    });
    encoder.stop();
    // On a timeout the test fails here, and the caller gets the untouched result with exitCode -1.
    EXPECT_TRUE(waitFor([&] { return done; }, 20000));
    return result;
}

}

// The codec list leads with Motion JPEG, whose only setting is quality, and no still-picture
// encoder may appear anywhere in it.
TEST(ClipCodecs, MotionJpegComesFirstAndTakesQualityOnly)
{
    const std::vector<ClipCodec> codecs = clipCodecs();
    ASSERT_FALSE(codecs.empty());
    EXPECT_EQ(codecs.front().factory, "jpegenc");
    EXPECT_EQ(codecs.front().name, "Motion JPEG (jpegenc)");
    EXPECT_TRUE(codecs.front().quality);
    EXPECT_FALSE(codecs.front().dataRate);
    EXPECT_FALSE(codecs.front().keyFrames);
    for (const ClipCodec& c : codecs)
        EXPECT_NE(c.factory, "pngenc") << "a picture encoder is no clip codec";
}

TEST(ClipEncoder, ALiveClipIsAValidMotionJpegAviOfTheRecordedTime)
{
    LiveSource live;
    ASSERT_EQ(live.error, "");
    QTemporaryDir dir;
    const QString path = dir.filePath("live.avi");
    ClipEncoder encoder;
    QSignalSpy finished(&encoder, &ClipEncoder::finished);
    ASSERT_EQ(encoder.startLive(live.session, path, {}), "");
    EXPECT_TRUE(encoder.isEncoding());
    EXPECT_EQ(encoder.progress(), -1);
    // 45 frames at 30 per second is about 1.5 s of clip.
    ASSERT_TRUE(waitFor([&] { return encoder.framesPushed() >= 45; }, 10000));
    // Nothing is announced before the clip ends, and nothing has the clip's name: a crash now leaves no cut clip.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(QFile::exists(path));
    // While recording, the only file in the folder with ".part" in its name is the one being
    // written. Hidden is included so that a dot-named part file is counted too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".part").size(), 1);

    const Finish end = stopAndWait(encoder);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(end.error, "");
    EXPECT_FALSE(encoder.isEncoding());
    // Read after the end, so the count covers every frame the clip took.
    const qint64 pushed = encoder.framesPushed();

    const ClipFacts facts = readClip(path);
    ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
    EXPECT_EQ(facts.videoCaps, "image/jpeg");
    EXPECT_EQ(facts.width, 320);
    EXPECT_EQ(facts.height, 240);
    // The file may hold one frame more or fewer than were pushed, and its length is timed by its
    // frames. For example, 45 frames give 45 * 1000 / 30 = 1500 ms, and 34 ms allows about one
    // frame.
    EXPECT_NEAR(facts.frames, pushed, 1);
    EXPECT_NEAR(facts.durationMs, pushed * 1000 / 30, 34);
    EXPECT_FALSE(facts.hasAudio);
}

TEST(ClipEncoder, APausedLiveClipLeavesOutThePauseAndGoesOnAfterIt)
{
    LiveSource live;
    ASSERT_EQ(live.error, "");
    QTemporaryDir dir;
    const QString path = dir.filePath("paused.avi");
    ClipEncoder encoder;
    ASSERT_EQ(encoder.startLive(live.session, path, {}), "");
    ASSERT_TRUE(waitFor([&] { return encoder.framesPushed() >= 15; }, 10000));
    encoder.pause();
    EXPECT_TRUE(encoder.isPaused());
    const qint64 atPause = encoder.framesPushed();
    // At 30 frames per second about 21 frames would arrive in 0.7 s, so the count must not move
    // while paused.
    QThread::msleep(700);
    EXPECT_EQ(encoder.framesPushed(), atPause);
    encoder.resume();
    EXPECT_FALSE(encoder.isPaused());
    ASSERT_TRUE(waitFor([&] { return encoder.framesPushed() >= atPause + 15; }, 10000));

    ASSERT_EQ(stopAndWait(encoder).exitCode, 0);
    const ClipFacts facts = readClip(path);
    ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
    EXPECT_NEAR(facts.frames, encoder.framesPushed(), 1);
    // Timed by its frames: the 0.7 s of the pause are not in it.
    EXPECT_NEAR(facts.durationMs, encoder.framesPushed() * 1000 / 30, 70);
}

TEST(ClipEncoder, AFileIsReencodedToItsEndWithTheChosenQuality)
{
    QTemporaryDir dir;
    const QString input = dir.filePath("in.avi");
    ASSERT_EQ(recordTestClip(input, 1000), "");
    const ClipFacts source = readClip(input);
    ASSERT_TRUE(source.ok());

    struct Case {
        int quality;
    };
    qint64 sizes[2] = {};
    // Two encodes of the same input, at quality 10 and 95, so that their file sizes can be
    // compared afterwards.
    const Case cases[] = {{10}, {95}};
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(QStringLiteral("out%1.avi").arg(i));
        ClipEncoder encoder;
        bool done = false;
        int exitCode = -1;
        QObject::connect(&encoder, &ClipEncoder::finished, [&](int code, const QString&) {
            exitCode = code;
            done = true;
        });
        ClipOptions options;
        options.quality = cases[i].quality;
        ASSERT_EQ(encoder.startFile(input, path, options), "");
        // The file's end finishes the clip without a stop.
        ASSERT_TRUE(waitFor([&] { return done; }, 20000));
        EXPECT_EQ(exitCode, 0);
        const ClipFacts facts = readClip(path);
        ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
        EXPECT_EQ(facts.videoCaps, "image/jpeg");
        EXPECT_EQ(facts.frames, source.frames);
        EXPECT_NEAR(facts.durationMs, source.durationMs, 34);
        // Its length as the finished file gives it.
        EXPECT_EQ(encoder.encodedSeconds(), int(facts.durationMs / 1000));
        sizes[i] = QFile(path).size();
    }
    EXPECT_LT(sizes[0], sizes[1]) << "quality 10 makes the smaller file";
}

TEST(ClipEncoder, InputFilesAreSortedByWhetherTheyOpenAndHoldVideo)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.avi");
    ASSERT_EQ(recordTestClip(clip, 500), "");
    const QString text = dir.filePath("notes.avi");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a clip at all, only words\n");
    f.close();

    // There are three outcomes. A file that opens with video is Usable. A file that exists but
    // holds no video is Unsupported. A missing path or a folder is Unreadable.
    EXPECT_EQ(clipInputStatus(clip), ClipInputStatus::Usable);
    EXPECT_EQ(clipInputStatus(text), ClipInputStatus::Unsupported);
    EXPECT_EQ(clipInputStatus(dir.filePath("missing.avi")), ClipInputStatus::Unreadable);
    EXPECT_EQ(clipInputStatus(dir.path()), ClipInputStatus::Unreadable);

    ClipEncoder encoder;
    // A missing input is refused by startFile with a message, and nothing starts.
    EXPECT_NE(encoder.startFile(dir.filePath("missing.avi"), dir.filePath("out.avi"), {}), "");
    EXPECT_FALSE(encoder.isEncoding());
    // A file without video ends its clip with the reason, and leaves no file behind.
    ASSERT_EQ(encoder.startFile(text, dir.filePath("out.avi"), {}), "");
    // stopAndWait serves to wait for the end. The failure arrives as exit code 1 with a message.
    const Finish end = stopAndWait(encoder);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_NE(end.error, "");
    EXPECT_FALSE(QFile::exists(dir.filePath("out.avi")));
}

TEST(ClipEncoder, StartRefusesWhatCannotBeEncoded)
{
    QTemporaryDir dir;
    CaptureSession stopped;
    ClipEncoder encoder;
    // A default-made CaptureSession that was never started is refused at startLive.
    EXPECT_NE(encoder.startLive(stopped, dir.filePath("a.avi"), {}), "");

    LiveSource live;
    ASSERT_EQ(live.error, "");
    ClipOptions missing;
    missing.codec = "noSuchEncoder";
    // An unknown codec is refused at start, and the message names it.
    EXPECT_TRUE(encoder.startLive(live.session, dir.filePath("b.avi"), missing).contains("noSuchEncoder"));
    EXPECT_FALSE(encoder.isEncoding());
}

TEST(ClipEncoder, AClipIntoAFolderThatIsMissingFinishesWithTheReason)
{
    LiveSource live;
    ASSERT_EQ(live.error, "");
    QTemporaryDir dir;
    const QString path = dir.filePath("gone/clip.avi");
    ClipEncoder encoder;
    const QString started = encoder.startLive(live.session, path, {});
    // The missing folder may show at start or only once writing begins. Either way the clip must
    // end with a reason and leave no file at the path.
    if (started.isEmpty()) {
        const Finish end = stopAndWait(encoder);
        EXPECT_NE(end.exitCode, 0);
        EXPECT_NE(end.error, "");
    } else {
        // The system's reason, not only that it did not start.
        EXPECT_TRUE(started.contains(path) && started.contains("No such file or directory")) << started.toStdString();
    }
    EXPECT_FALSE(encoder.isEncoding());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ClipEncoder, FinishNowEndsTheClipAtOnceAndAnnouncesIt)
{
    LiveSource live;
    ASSERT_EQ(live.error, "");
    QTemporaryDir dir;
    const QString path = dir.filePath("closing.avi");
    ClipEncoder encoder;
    QSignalSpy finished(&encoder, &ClipEncoder::finished);
    ASSERT_EQ(encoder.startLive(live.session, path, {}), "");
    ASSERT_TRUE(waitFor([&] { return encoder.framesPushed() >= 10; }, 10000));
    encoder.finishNow();
    // This is counted straight after the call, with no event loop run: finishNow announces the end
    // before it returns and leaves a readable file.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toInt(), 0);
    EXPECT_TRUE(readClip(path).ok());
    // The queued announcement of the same end does not come a second time.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
}
