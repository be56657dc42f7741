/*
 * Tests AviWriter directly through open, push and finish, and through recording from a
 * CaptureSession. The resulting files are checked by playing them in MediaPlayer or by demuxing
 * them with readClip. Other checks: a clip with no frames leaves no file, bad open arguments are
 * refused, and destroying a recording session still leaves a playable file.
 */
#include "platform/AviWriter.h"
#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"
#include "platform/MediaPlayer.h"
#include "support/ClipFixture.h"
#include "support/DemuxedClip.h"
#include "support/QtPrint.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using platform::AviWriter;

TEST(AviWriter, ClipRecordedFromTheDevicePlaysBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.avi");
    ASSERT_EQ(recordTestClip(path, 1200, 640, 480), "");

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(12);
    // Bytes 8 to 11 of a RIFF file hold its form type, here "AVI ".
    EXPECT_TRUE(head.startsWith("RIFF") && head.mid(8, 4) == "AVI ");

    platform::MediaPlayer player;
    ASSERT_EQ(player.open(path), "");
    // Timed by the frames recorded: about the recording time, whatever the pace of the machine.
    EXPECT_GT(player.durationMs(), 300);
    EXPECT_LT(player.durationMs(), 3000);
    int frames = 0;
    QSize size;
    // Counts decoded frames and keeps the size of the last one.
    QObject::connect(&player, &platform::MediaPlayer::frameReady, [&](const QImage& f) {
        ++frames;
        size = f.size();
    });
    ASSERT_EQ(player.play(), "");
    EXPECT_TRUE(waitFor([&] { return frames >= 5; }));
    EXPECT_EQ(size, QSize(640, 480));
}

TEST(AviWriter, FramesPushedByHandMakeAClipOfTheirCount)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hand.avi");
    AviWriter writer;
    // At 10 frames per second, the 15 frames below give the 1500 ms duration checked after finish.
    ASSERT_EQ(writer.open(path, 160, 120, 10, 1), "");
    QImage frame(160, 120, QImage::Format_RGB888);
    for (int i = 0; i < 15; ++i) {
        frame.fill(QColor::fromHsv(i * 18, 255, 255));
        writer.push(frame, quint64(i) * 100'000'000);
    }
    // A frame of another size is not part of this clip.
    writer.push(QImage(64, 64, QImage::Format_RGB888), 1'500'000'000);
    ASSERT_EQ(writer.finish(), "");
    EXPECT_FALSE(writer.isOpen());

    platform::MediaPlayer player;
    ASSERT_EQ(player.open(path), "");
    EXPECT_NEAR(player.durationMs(), 1500, 150);
}

TEST(AviWriter, FramesFromMemoryWaitForTheEncoderInsteadOfBeingDropped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("memory.avi");
    AviWriter writer;
    // At one picture a second the queue holds only a few; they are pushed far faster than the encoder takes them.
    ASSERT_EQ(writer.open(path, 640, 480, 1, 1, 90, platform::AviPacing::EveryFrame), "");
    QImage frame(640, 480, QImage::Format_RGB888);
    for (int i = 0; i < 60; ++i) {
        frame.fill(QColor::fromHsv(i * 6, 255, 255));
        writer.push(frame, quint64(i) * 1'000'000'000);
    }
    ASSERT_EQ(writer.finish(), "");
    const ClipFacts facts = readClip(path);
    ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
    EXPECT_EQ(facts.frames, 60);
}

TEST(AviWriter, AClipWithoutPicturesIsNotLeftBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.avi");
    AviWriter writer;
    ASSERT_EQ(writer.open(path, 160, 120, 25, 1), "");
    // finish reports an error and removes the file when no frame was pushed.
    EXPECT_NE(writer.finish(), "");
    EXPECT_FALSE(QFile::exists(path));
}

TEST(AviWriter, OpenRefusesWhatCannotBeWritten)
{
    QTemporaryDir dir;
    struct Case {
        QString path;
        int width, height, rate, quality;
    };
    // Refused: a missing folder, an empty path, a folder in place of a file, zero width, zero
    // rate, and quality at 0 or 101.
    const Case cases[] = {
        {dir.filePath("no/such/folder/clip.avi"), 160, 120, 25, 85},
        {QString(), 160, 120, 25, 85},
        {dir.path(), 160, 120, 25, 85},  // a folder, not a file
        {dir.filePath("a.avi"), 0, 120, 25, 85},
        {dir.filePath("b.avi"), 160, 120, 0, 85},
        {dir.filePath("c.avi"), 160, 120, 25, 0},
        {dir.filePath("d.avi"), 160, 120, 25, 101},
    };
    for (const Case& c : cases) {
        AviWriter writer;
        EXPECT_NE(writer.open(c.path, c.width, c.height, c.rate, 1, c.quality), "") << c.path.toStdString();
        EXPECT_FALSE(writer.isOpen());
    }
}

TEST(AviWriter, RecordingNeedsARunningDevice)
{
    QTemporaryDir dir;
    platform::CaptureSession session;
    // Recording cannot start without a running session, and stopping when nothing is recording is
    // also an error.
    EXPECT_NE(session.startRecording(dir.filePath("x.avi")), "");
    EXPECT_NE(session.stopRecording(), "");
}

TEST(AviWriter, StoppingTheDeviceFinishesTheClip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("stopped.avi");
    {
        platform::CaptureSession session;
        session.setDevice(platform::kTestPatternDevice);
        ASSERT_EQ(session.start(), "");
        ASSERT_EQ(session.startRecording(path), "");
        EXPECT_TRUE(session.isRecording());
        // Only one recording at a time.
        EXPECT_NE(session.startRecording(dir.filePath("second.avi")), "");
        // Half a second of frames for the clip.
        QThread::msleep(500);
    }
    platform::MediaPlayer player;
    ASSERT_EQ(player.open(path), "");
    EXPECT_GT(player.durationMs(), 0);
}
