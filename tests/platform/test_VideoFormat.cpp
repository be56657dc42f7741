/*
 * Tests VideoFormat, a value for one capture format: raw with a pixel format, or JPEG, plus a size
 * and a frame-rate fraction. It covers the format's caps-string text, its display label and the
 * file that holds one saved format. toText and fromText must round-trip. fromText and
 * loadVideoFormat return an empty optional with a non-empty error for anything they refuse.
 * saveVideoFormat returns an empty string on success.
 */
#include "platform/VideoFormat.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::VideoFormat;

TEST(VideoFormat, TextRoundTrips)
{
    // Covers a 30000/1001 fraction, a JPEG format with an empty pixel format, and a zero
    // numerator, all of which must come back exactly as given.
    const VideoFormat formats[] = {
        {VideoFormat::kRaw, "YUY2", 1024, 768, 30, 1},
        {VideoFormat::kRaw, "I420", 1920, 1080, 30000, 1001},
        {VideoFormat::kJpeg, "", 1280, 720, 25, 1},
        {VideoFormat::kRaw, "RGB", 640, 480, 0, 1},
    };
    for (const VideoFormat& f : formats) {
        QString error;
        // The comparison uses operator==, so every field, including numerator and denominator,
        // must survive the trip through text.
        const auto back = VideoFormat::fromText(f.toText(), &error);
        ASSERT_TRUE(back) << f.toText().toStdString() << ": " << error.toStdString();
        EXPECT_EQ(*back, f) << f.toText().toStdString();
    }
}

TEST(VideoFormat, TextIsTheCapsString)
{
    EXPECT_EQ(VideoFormat({VideoFormat::kRaw, "YUY2", 1024, 768, 30, 1}).toText().toStdString(),
              "video/x-raw, format=(string)YUY2, width=(int)1024, height=(int)768, framerate=(fraction)30/1");
}

TEST(VideoFormat, MalformedTextsAreRefusedWithAReason)
{
    // Each text breaks one rule: a missing field, an unknown pixel format, a size that is
    // non-positive, oversized or a range, a zero or ranged rate, another media type, two
    // structures joined by ';', or ANY. An explicit 0/1 rate is refused here even though a
    // zero-rate format round-trips, so toText must write a zero rate in some form other than 0/1.
    const char* texts[] = {
        "",
        "   ",
        "hello",
        "video/x-raw, format=(string)YUY2, width=(int)1024",                        // no height
        "video/x-raw, width=(int)1024, height=(int)768",                            // raw without pixel format
        "video/x-raw, format=(string)NOPE, width=(int)1024, height=(int)768",       // unknown pixel format
        "video/x-raw, format=(string)YUY2, width=(int)0, height=(int)768",          // empty size
        "video/x-raw, format=(string)YUY2, width=(int)-5, height=(int)768",
        "video/x-raw, format=(string)YUY2, width=(int)100000, height=(int)768",     // absurd size
        "video/x-raw, format=(string)YUY2, width=(int)[ 1, 100 ], height=(int)768", // a range, not a size
        "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, framerate=(fraction)0/1",
        "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, framerate=(fraction)[ 1/1, 30/1 ]",
        "audio/x-raw, format=(string)S16LE, rate=(int)44100",
        "video/x-h264, width=(int)640, height=(int)480",
        "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480; image/jpeg, width=(int)640, height=(int)480",
        "ANY",
    };
    for (const char* text : texts) {
        QString error;
        EXPECT_FALSE(VideoFormat::fromText(QString::fromUtf8(text), &error)) << text;
        EXPECT_NE(error, "") << text;
    }
}

TEST(VideoFormat, Labels)
{
    // JPEG is labelled MJPEG and fps is the fraction divided out, so 30000/1001 shows as 29.97.
    // The fps part is dropped when the numerator is 0.
    EXPECT_EQ(VideoFormat({VideoFormat::kRaw, "YUY2", 1024, 768, 30, 1}).label(), "YUY2 1024x768 30 fps");
    EXPECT_EQ(VideoFormat({VideoFormat::kJpeg, "", 1920, 1080, 30000, 1001}).label(), "MJPEG 1920x1080 29.97 fps");
    EXPECT_EQ(VideoFormat({VideoFormat::kRaw, "I420", 640, 480, 0, 1}).label(), "I420 640x480");
}

TEST(VideoFormat, FileKeepsOneFormat)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mtsave.mt");
    const VideoFormat first{VideoFormat::kRaw, "YUY2", 1024, 768, 30, 1};
    const VideoFormat second{VideoFormat::kJpeg, "", 1920, 1080, 25, 1};
    // Saving twice to one path replaces the contents, so loading gives only the second format.
    ASSERT_EQ(platform::saveVideoFormat(path, first), "");
    ASSERT_EQ(platform::saveVideoFormat(path, second), "");
    QString error;
    const auto loaded = platform::loadVideoFormat(path, &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    EXPECT_EQ(*loaded, second);
}

TEST(VideoFormat, BadFilesAreRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray content;  // null: no file
    };
    // A null QByteArray marks the case where no file is written. The empty, binary, garbage and
    // 100000-byte contents are each written first.
    const Case cases[] = {
        {"missing.mt", QByteArray()},
        {"empty.mt", QByteArray("")},
        {"binary.mt", QByteArray("\x00\x01\x02\xff", 4)},
        {"garbage.mt", QByteArray("not a format\n")},
        {"huge.mt", QByteArray(100000, 'x')},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        if (!c.content.isNull()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        QString error;
        EXPECT_FALSE(platform::loadVideoFormat(path, &error)) << c.name;
        EXPECT_NE(error, "") << c.name;
        // A failed load must leave the file's bytes as they were, so the file is read back and
        // compared.
        if (!c.content.isNull()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), c.content) << c.name;
        }
    }
}

TEST(VideoFormat, SavingIntoAMissingFolderFails)
{
    QTemporaryDir dir;
    // The folders in the path do not exist, and the save reports that as a non-empty message.
    EXPECT_NE(platform::saveVideoFormat(dir.filePath("no/such/folder/mtsave.mt"),
                                        {VideoFormat::kRaw, "YUY2", 640, 480, 30, 1}),
              "");
}
