/*
 * Tests the AVI readers: readAviClip keeps Motion JPEG frames and refuses clips with more frames
 * or decoded bytes than allowed, while readAviStructure only counts frames. baselineFrameColour
 * sorts a single JPEG frame by its colour coding. Helpers wrap bytes in a read-only QBuffer so
 * each reader gets a QIODevice. The recorded clip s_clip from RecordedClipSuite is compared
 * against the frame count and duration a demuxer reports through readClip.
 */
#include "platform/AviClip.h"
#include "support/ClipFixture.h"
#include "support/DemuxedClip.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <functional>
#include <gtest/gtest.h>

namespace {

// 1,000,000 frames and 2^40 bytes, limits no test clip reaches.
constexpr qint64 kAnyFrames = 1000000;
constexpr quint64 kAnyBytes = quint64(1) << 40;

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, which the readers then refuse.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

platform::AviClip parse(QByteArray bytes, const std::function<platform::AviClip(QIODevice&)>& reader)
{
    // bytes is taken by value because QBuffer needs a non-const array that lives for the read.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return reader(buffer);
}

platform::AviClip read(const QByteArray& bytes, qint64 maxFrames = kAnyFrames, quint64 maxBytes = kAnyBytes)
{
    return parse(bytes, [&](QIODevice& device) { return platform::readAviClip(device, maxFrames, maxBytes); });
}

platform::AviClip readStructure(const QByteArray& bytes)
{
    return parse(bytes, platform::readAviStructure);
}

QByteArray jpeg(const QImage& picture, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // The progressive flag produces the progressive JPEG that the colour check must refuse.
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

QImage colourPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(QColor(200, 40, 90));
    return picture;
}

class AviClip : public RecordedClipSuite {};

}

TEST_F(AviClip, AMotionJpegClipGivesEveryFrameTheDemuxerSeesAsABaselinePictureOfItsSize)
{
    const ClipFacts facts = readClip(s_clip);
    ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
    const platform::AviClip clip = read(bytesOf(s_clip));
    ASSERT_TRUE(clip.ok()) << clip.error.toStdString();
    EXPECT_TRUE(clip.isMotionJpeg());
    EXPECT_EQ(clip.width, 320);
    EXPECT_EQ(clip.height, 240);
    EXPECT_EQ(clip.frameCount, facts.frames);
    EXPECT_EQ(qint64(clip.frames.size()), facts.frames);
    EXPECT_NEAR(clip.frameTime(), 1000.0 / 30, 0.01);
    // The capture layer's encoder codes its RGB frames without the colour transform.
    for (const QByteArray& frame : clip.frames)
        EXPECT_EQ(platform::baselineFrameColour(frame, 320, 240), platform::FrameColour::Rgb);

    // The structure alone counts the same frames, and gives the clip's length, without reading them.
    const platform::AviClip structure = readStructure(bytesOf(s_clip));
    ASSERT_TRUE(structure.ok()) << structure.error.toStdString();
    EXPECT_EQ(structure.frameCount, facts.frames);
    EXPECT_TRUE(structure.frames.empty());
    // The duration in ms is frameCount * 1000 * scale / rate; for example 30 frames at scale 1 and
    // rate 30 give 1000 ms.
    EXPECT_EQ(structure.frameCount * 1000 * structure.scale / structure.rate, facts.durationMs);
}

TEST_F(AviClip, AClipCutShortAnywhereIsRefusedAsCutShort)
{
    const QByteArray whole = bytesOf(s_clip);
    // Both readers: the one that keeps the frames and the one that only counts them.
    using Reader = platform::AviClip (*)(const QByteArray&);
    // Non-capturing lambdas convert to the plain function pointer type, so both readers fit one
    // array.
    const Reader readers[] = {[](const QByteArray& bytes) { return read(bytes); }, readStructure};
    for (const Reader reader : readers) {
        for (const double part : {0.01, 0.3, 0.6, 0.99}) {
            // Each cut keeps 1%, 30%, 60% or 99% of the file.
            const platform::AviClip clip = reader(whole.left(qsizetype(whole.size() * part)));
            EXPECT_FALSE(clip.ok()) << part;
            EXPECT_TRUE(clip.error.contains("cut short")) << clip.error.toStdString();
        }
        // Cut right after the frames, before the index: the file's own size says it is short.
        const platform::AviClip withoutIndex = reader(whole.left(whole.lastIndexOf("idx1")));
        EXPECT_TRUE(withoutIndex.error.contains("cut short")) << withoutIndex.error.toStdString();
    }
}

TEST_F(AviClip, MoreFramesOrDecodedBytesThanAskedForAreRefusedAsTooLong)
{
    const platform::AviClip frames = read(bytesOf(s_clip), 5);
    EXPECT_TRUE(frames.tooLong);
    EXPECT_TRUE(frames.error.contains("more than 5 frames")) << frames.error.toStdString();
    // 320 * 240 * 3 * 7 = 1,612,800 bytes is room for seven decoded RGB frames of this clip, so
    // the eighth frame goes over the limit.
    const platform::AviClip bytes = read(bytesOf(s_clip), kAnyFrames, 320 * 240 * 3 * 7);
    EXPECT_TRUE(bytes.tooLong);
    EXPECT_TRUE(bytes.error.contains("more than 7 frames of 320 x 240")) << bytes.error.toStdString();
}

TEST_F(AviClip, ARawClipIsCountedWithoutKeepingItsFrames)
{
    const QString path = s_dir->filePath("raw.avi");
    // Six raw frames of 64 x 48; their frame time is checked below as 40 ms.
    ASSERT_EQ(encodeTestClip(path, {}, 6, 64, 48), "");
    const platform::AviClip clip = read(bytesOf(path));
    ASSERT_TRUE(clip.ok()) << clip.error.toStdString();
    EXPECT_FALSE(clip.isMotionJpeg());
    EXPECT_EQ(clip.frameCount, 6);
    EXPECT_TRUE(clip.frames.empty());
    EXPECT_NEAR(clip.frameTime(), 40, 0.001);
}

TEST(AviClipContent, WhatIsNoAviIsRefused)
{
    // Inputs: empty, a bare RIFF tag, a RIFF WAVE header, a RIFF AVI header with nothing after it,
    // and 1000 bytes of 'x'.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("RIFF"), QByteArray("RIFF\x04\0\0\0WAVE", 12),
             QByteArray("RIFF\x04\0\0\0AVI ", 12), QByteArray(1000, 'x')}) {
        const platform::AviClip clip = read(bytes);
        EXPECT_FALSE(clip.ok()) << bytes.toHex().toStdString();
    }
}

TEST(BaselineFrameColour, OnlyOneBaselineColourPictureOfTheClipsSizeIsKeptAsItIs)
{
    // Qt's JPEG writer codes colour as YCbCr, so only this 32 x 24 baseline picture gives YCbCr.
    // Every variant in size, greyness, progressive coding, doubling or cut length gives None.
    const QByteArray baseline = jpeg(colourPicture(32, 24));
    QImage grey(32, 24, QImage::Format_Grayscale8);
    grey.fill(90);
    const struct {
        const char* what;
        QByteArray frame;
        platform::FrameColour colour;
    } cases[] = {
        {"baseline YCbCr", baseline, platform::FrameColour::YCbCr},
        {"other size", jpeg(colourPicture(24, 32)), platform::FrameColour::None},
        {"grey", jpeg(grey), platform::FrameColour::None},
        {"progressive", jpeg(colourPicture(32, 24), true), platform::FrameColour::None},
        {"two fields", baseline + baseline, platform::FrameColour::None},
        {"cut short", baseline.left(baseline.size() / 2), platform::FrameColour::None},
        {"no JPEG", QByteArray(200, '\xFF'), platform::FrameColour::None},
        {"empty", QByteArray(), platform::FrameColour::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::baselineFrameColour(c.frame, 32, 24), c.colour) << c.what;
}
