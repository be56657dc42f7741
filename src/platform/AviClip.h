#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

class QIODevice;

namespace platform {

// The video stream of an AVI file as its RIFF structure gives it, read by our own parser: header values, and the
// frames themselves when they are Motion JPEG (each frame a whole JPEG picture, carried on without decoding).
struct AviClip {
    QString error;           // why the file is no complete AVI clip; empty when it is one
    bool tooLong = false;    // refused for holding more than the frames asked for (error says so)
    QByteArray compression;  // the frames' four-character code: "MJPG", or four zero bytes for raw pictures
    int width = 0;
    int height = 0;
    quint32 rate = 0;        // frames per second are rate / scale
    quint32 scale = 0;
    qint64 frameCount = 0;   // the video stream's frames, an empty chunk (a repeated frame) included
    bool hasSound = false;   // the file holds a sound stream too
    std::vector<QByteArray> frames; // Motion JPEG frames only, a repeated frame shared with the one before

    bool ok() const { return error.isEmpty(); }
    bool isMotionJpeg() const;
    // Milliseconds per frame.
    double frameTime() const;
};

// Reads the device's AVI structure to its end (OpenDML extensions included) and checks that every chunk lies
// within the file: a clip cut short is refused, never read in part. More than maxFrames video frames, or more than
// whose RGB pictures take maxDecodedBytes, are refused as soon as they are counted. Reads nothing but chunk headers
// of other streams; any thread.
AviClip readAviClip(QIODevice& device, qint64 maxFrames, quint64 maxDecodedBytes);
// The same check of the structure, counting the video frames of any coding without reading them (frames stays
// empty), however many there are: whether a clip just written is whole, at the cost of its chunk headers.
AviClip readAviStructure(QIODevice& device);
// Whether the AVI file holds a sound stream; false for a file that cannot be read.
bool clipHasSound(const QString& path);

// How the colours of a Motion JPEG frame are coded, when a DICOM file takes it as a JPEG Baseline fragment as it
// is: one baseline (8-bit Huffman) picture of three components at the given size, with its own Huffman tables and
// nothing after its end. None for any other frame.
enum class FrameColour { None, YCbCr, Rgb };
FrameColour baselineFrameColour(const QByteArray& frame, int width, int height);

}
