#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Records about the given time of the test pattern at the given size into an AVI file; returns "" or why not.
QString recordTestClip(const QString& path, int milliseconds = 1000, int width = 320, int height = 240);

// Encodes frames of the test pattern (a videotestsrc pattern name, "red", "smpte") at 25 frames a second into an
// AVI file through the encoder element (with its properties, "jpegenc quality=90"), or as raw I420 pictures when
// encoder is empty; returns "" or why not.
QString encodeTestClip(const QString& path, const QString& encoder, int frames, int width, int height,
    const QString& pattern = QStringLiteral("smpte"));

// A suite of tests that play one clip: a second of the test pattern at 320x240, recorded once for the whole suite
// into a folder that the suite's other clips may share.
class RecordedClipSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static inline QTemporaryDir* s_dir = nullptr;
    static inline QString s_clip;
};
