/*
 * Reads AVI files by walking their RIFF chunk tree. Parser takes the leading "AVI " form and any
 * "AVIX" forms after it, descending only into the hdrl, strl, movi and "rec " lists; header chunks
 * give the clip's size, rate and compression from the first video stream, and that stream's chunks
 * inside movi are counted as frames and, for Motion JPEG when frames are kept, stored. finish
 * fills gaps from the main header and checks the result. readAviClip keeps frames within limits;
 * readAviStructure only scans. baselineFrameColour checks that one JPEG frame is a single baseline
 * three-component picture and tells its colour form.
 */
#include "platform/AviClip.h"

#include <QFile>
#include <QIODevice>

#include <cstring>
#include <limits>

namespace platform {

namespace {

// Lists nest only a few levels in any AVI file; deeper ones are no clip.
constexpr int kMaxDepth = 8;

// Little-endian; the caller must have at least four bytes from at.
quint32 le32(const QByteArray& bytes, int at)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData()) + at;
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

class Parser {
public:
    // The device's size is read once, here.
    Parser(QIODevice& in, qint64 maxFrames, quint64 maxDecodedBytes, bool keepFrames)
        : m_in(in), m_maxFrames(maxFrames), m_maxDecodedBytes(maxDecodedBytes), m_keepFrames(keepFrames),
          m_size(in.size())
    {
    }

    AviClip run()
    {
        // A sequential device is refused because parsing seeks back and forth.
        if (!m_in.isOpen() || m_in.isSequential())
            return failed(QStringLiteral("the file cannot be read"));
        qint64 pos = 0;
        // Each pass reads one RIFF form's 12-byte header: id, size and form type.
        while (m_clip.ok() && pos + 12 <= m_size) {
            const QByteArray head = readAt(pos, 12);
            // Bytes after the last form that do not start another RIFF end the scan without an
            // error.
            if (head.size() < 12 || !head.startsWith("RIFF"))
                break;
            const QByteArray form = head.mid(8, 4);
            // The first form must be "AVI " and any later one "AVIX"; a mismatch ends the scan
            // quietly.
            if (pos == 0 ? form != "AVI " : form != "AVIX")
                break;
            // The size counts the bytes after the 8-byte id and size; a size of 1000 at byte 0
            // ends the form at 1008.
            const qint64 end = pos + 8 + le32(head, 4);
            if (end > m_size)
                return failed(QStringLiteral("the file is cut short: it ends at byte %1 of %2").arg(m_size).arg(end));
            walk(pos + 12, end, 0);
            // Chunks are padded to an even length, so an end at 1009 puts the next form at 1010.
            pos = end + (end & 1);
        }
        // pos is still 0 only when the first form was not accepted.
        if (m_clip.ok() && pos == 0)
            return failed(QStringLiteral("it is no AVI file"));
        if (m_clip.ok())
            finish();
        return std::move(m_clip);
    }

private:
    AviClip failed(const QString& why)
    {
        m_clip.error = why;
        return std::move(m_clip);
    }

    // A failed seek gives an empty array, which the callers treat as a short read.
    QByteArray readAt(qint64 pos, qint64 length)
    {
        if (!m_in.seek(pos))
            return {};
        return m_in.read(length);
    }

    // Twelve bytes are read so that a LIST head carries its type; a chunk near the end may yield
    // only the 8 it needs.
    void walk(qint64 pos, qint64 end, int depth)
    {
        // Setting the error stops every level, since each loop runs only while the clip is still
        // ok.
        if (depth > kMaxDepth) {
            m_clip.error = QStringLiteral("its lists nest deeper than %1 levels").arg(kMaxDepth);
            return;
        }
        while (m_clip.ok() && pos + 8 <= end) {
            const QByteArray head = readAt(pos, 12);
            if (head.size() < 8) {
                m_clip.error = QStringLiteral("it cannot be read at byte %1").arg(pos);
                return;
            }
            const QByteArray id = head.left(4);
            const quint32 size = le32(head, 4);
            const qint64 dataEnd = pos + 8 + size;
            if (dataEnd > end) {
                // Percent-encoding makes any unprintable bytes of the id readable in the message.
                m_clip.error = QStringLiteral("the file is cut short: the part \"%1\" at byte %2 runs past its end")
                                   .arg(QString::fromLatin1(id.toPercentEncoding()))
                                   .arg(pos);
                return;
            }
            if (id == "LIST")
                list(head, pos, dataEnd, depth);
            else
                chunk(id, pos + 8, size);
            pos = dataEnd + (dataEnd & 1);
        }
    }

    void list(const QByteArray& head, qint64 pos, qint64 end, int depth)
    {
        // Fewer than 12 bytes means the list is too small to hold its type.
        if (head.size() < 12 || pos + 12 > end) {
            m_clip.error = QStringLiteral("a list at byte %1 has no type").arg(pos);
            return;
        }
        const QByteArray type = head.mid(8, 4);
        // Each strl numbers the stream it describes: the first gets 0, the next 1.
        if (type == "strl")
            m_stream = m_streams++;
        if (type == "movi") {
            // Frame chunks are matched against the video stream's number, so that stream must be
            // known before movi.
            if (m_video < 0) {
                m_clip.error = QStringLiteral("it holds no video stream before its frames");
                return;
            }
            m_inMovi = true;
        }
        // Other lists, such as INFO, are passed over whole; "rec " groups chunks inside movi,
        // where m_inMovi stays set.
        if (type == "hdrl" || type == "strl" || type == "movi" || type == "rec ")
            walk(pos + 12, end, depth + 1);
        if (type == "movi")
            m_inMovi = false;
    }

    void chunk(const QByteArray& id, qint64 at, quint32 size)
    {
        // Inside movi only chunks named by two digits and "dc" or "db" whose number is the video
        // stream's count as frames: "00dc" for stream 0, while "01wb" is ignored.
        if (m_inMovi) {
            if (isDigit(id[0]) && isDigit(id[1]) && (id.endsWith("dc") || id.endsWith("db"))
                && (id[0] - '0') * 10 + (id[1] - '0') == m_video)
                frame(at, size);
            return;
        }
        // The main header gives microseconds per frame at offset 0 and the width and height at 32
        // and 36.
        if (id == "avih" && size >= 40) {
            const QByteArray h = readAt(at, 40);
            if (h.size() == 40) {
                m_microSecondsPerFrame = le32(h, 0);
                m_mainWidth = le32(h, 32);
                m_mainHeight = le32(h, 36);
            }
        } else if (id == "strh" && size >= 4 && readAt(at, 4) == "auds") {
            m_clip.hasSound = true;
        } else if (id == "strh" && size >= 36 && m_video < 0) {
            const QByteArray h = readAt(at, 36);
            if (h.size() == 36 && h.startsWith("vids")) {
                m_video = m_stream;
                m_clip.scale = le32(h, 20);
                m_clip.rate = le32(h, 24);
            }
        } else if (id == "strf" && size >= 20 && m_stream == m_video && m_clip.compression.isEmpty()) {
            const QByteArray f = readAt(at, 20);
            if (f.size() == 20) {
                m_clip.width = qint32(le32(f, 4));
                m_clip.height = qAbs(qint32(le32(f, 8)));
                m_clip.compression = f.mid(16, 4);
            }
        }
    }

    void frame(qint64 at, quint32 size)
    {
        // Every frame is counted, even when it is not kept.
        ++m_clip.frameCount;
        // The decoded size is taken as 3 bytes per pixel over all frames so far, a side not yet
        // known counting as 1: 100 frames of 640 x 480 give 92,160,000.
        const quint64 decoded = quint64(m_clip.frameCount) * quint64(qMax(m_clip.width, 1)) * quint64(qMax(m_clip.height, 1)) * 3;
        // Crossing either limit stops the walk; the message reports the frames counted before this
        // one.
        if (m_clip.frameCount > m_maxFrames || decoded > m_maxDecodedBytes) {
            m_clip.tooLong = true;
            m_clip.error = QStringLiteral("it holds more than %1 frames of %2 x %3 pixels")
                               .arg(m_clip.frameCount - 1)
                               .arg(m_clip.width)
                               .arg(m_clip.height);
            return;
        }
        // A scan that does not keep frames, or a clip of another compression, only counts.
        if (!m_keepFrames || !m_clip.isMotionJpeg())
            return;
        if (size == 0) {
            // An empty frame repeats the one before it.
            if (m_clip.frames.empty())
                m_clip.error = QStringLiteral("its first frame is empty");
            else
                m_clip.frames.push_back(m_clip.frames.back());
            return;
        }
        // A coded frame is never much larger than its pixels; a larger one is no frame of this clip.
        const qint64 largest = qint64(qMax(m_clip.width, 1)) * qMax(m_clip.height, 1) * 4 + 65536;
        if (size > largest) {
            m_clip.error = QStringLiteral("frame %1 takes %2 bytes, more than a frame of %3 x %4 can")
                               .arg(m_clip.frameCount)
                               .arg(size)
                               .arg(m_clip.width)
                               .arg(m_clip.height);
            return;
        }
        QByteArray bytes = readAt(at, size);
        if (bytes.size() != qint64(size)) {
            m_clip.error = QStringLiteral("frame %1 cannot be read").arg(m_clip.frameCount);
            return;
        }
        m_clip.frames.push_back(std::move(bytes));
    }

    void finish()
    {
        if (m_video < 0) {
            m_clip.error = QStringLiteral("it holds no video stream");
            return;
        }
        // With no size from the stream format, the main header's is used, capped at the largest
        // int.
        if (m_clip.width <= 0 || m_clip.height <= 0) {
            m_clip.width = int(qMin<quint32>(m_mainWidth, 0x7fffffff));
            m_clip.height = int(qMin<quint32>(m_mainHeight, 0x7fffffff));
        }
        // Each side must lie between 1 and 65535.
        if (m_clip.width <= 0 || m_clip.height <= 0 || m_clip.width > 0xFFFF || m_clip.height > 0xFFFF) {
            m_clip.error = QStringLiteral("its frames measure %1 x %2 pixels").arg(m_clip.width).arg(m_clip.height);
            return;
        }
        // Without a stream rate, the main header's microseconds per frame serve as the scale over
        // a rate of 1,000,000: 40000 gives 40 ms per frame.
        if (m_clip.rate == 0 || m_clip.scale == 0) {
            m_clip.rate = 1000000;
            m_clip.scale = m_microSecondsPerFrame;
        }
        if (m_clip.scale == 0)
            m_clip.error = QStringLiteral("it gives no frame rate");
        else if (m_clip.frameCount == 0)
            m_clip.error = QStringLiteral("it holds no frames");
    }

    QIODevice& m_in;
    const qint64 m_maxFrames;
    const quint64 m_maxDecodedBytes;
    const bool m_keepFrames;
    const qint64 m_size;
    AviClip m_clip;
    int m_streams = 0;
    // The number of the strl being walked; m_video is the chosen video stream's, -1 until one is
    // found.
    int m_stream = -1;
    int m_video = -1;
    bool m_inMovi = false;
    quint32 m_microSecondsPerFrame = 0;
    quint32 m_mainWidth = 0;
    quint32 m_mainHeight = 0;
};

quint16 be16(const uchar* b)
{
    return quint16(b[0] << 8 | b[1]);
}

// After the scan header: the entropy-coded data must run to the picture's end marker, and no second picture (a
// field of an interlaced frame) may follow it.
bool endsAsOnePicture(const uchar* bytes, qsizetype from, qsizetype size)
{
    for (qsizetype i = from; i + 1 < size;) {
        // The search stops one byte short of the end, so a found 0xFF always has a marker byte
        // after it.
        const void* ff = std::memchr(bytes + i, 0xFF, size_t(size - i - 1));
        if (!ff)
            return false;
        i = static_cast<const uchar*>(ff) - bytes;
        const uchar marker = bytes[i + 1];
        if (marker == 0xD9) {
            // After the end marker, a later start marker means a second picture follows.
            for (qsizetype j = i + 2; j + 1 < size; ++j) {
                if (bytes[j] == 0xFF && bytes[j + 1] == 0xD8)
                    return false;
            }
            return true;
        }
        // Stuffed bytes, restart markers and fill bytes belong to the scan; any other marker starts a second one.
        if (marker != 0x00 && marker != 0xFF && !(marker >= 0xD0 && marker <= 0xD7))
            return false;
        // A fill 0xFF is stepped over by one byte so that the next 0xFF can begin a marker.
        i += marker == 0xFF ? 1 : 2;
    }
    return false;
}

}

bool AviClip::isMotionJpeg() const
{
    return compression.toUpper() == "MJPG";
}

double AviClip::frameTime() const
{
    // Milliseconds per frame: scale 1 over rate 25 gives 40.
    return rate == 0 ? 0 : 1000.0 * scale / rate;
}

AviClip readAviClip(QIODevice& device, qint64 maxFrames, quint64 maxDecodedBytes)
{
    return Parser(device, maxFrames, maxDecodedBytes, true).run();
}

AviClip readAviStructure(QIODevice& device)
{
    // No limits apply, and no frames are kept.
    return Parser(device, std::numeric_limits<qint64>::max(), std::numeric_limits<quint64>::max(), false).run();
}

bool clipHasSound(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened counts as having no sound.
    return file.open(QIODevice::ReadOnly) && readAviStructure(file).hasSound;
}

FrameColour baselineFrameColour(const QByteArray& frame, int width, int height)
{
    const auto* b = reinterpret_cast<const uchar*>(frame.constData());
    const qsizetype size = frame.size();
    // The frame must begin with the start-of-image marker.
    if (size < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return FrameColour::None;
    bool tables = false;
    bool baseline = false;
    // As libjpeg decides: the Adobe marker's transform, else components named R, G and B, else YCbCr.
    int adobeTransform = -1;
    bool namedRgb = false;
    qsizetype pos = 2;
    while (pos + 4 <= size) {
        if (b[pos] != 0xFF)
            return FrameColour::None;
        const uchar marker = b[pos + 1];
        // Fill bytes before a marker are skipped one at a time.
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        // A standalone marker before the scan (TEM, a restart marker, a second start or an end)
        // rules the frame out.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9))
            return FrameColour::None;
        // The segment length counts its own two bytes, so it must be at least 2 and fit in the
        // frame.
        const int length = be16(b + pos + 2);
        if (length < 2 || pos + 2 + length > size)
            return FrameColour::None;
        const uchar* segment = b + pos + 4;
        const int segmentLength = length - 2;
        if (marker == 0xC4) {
            tables = true;
        } else if (marker == 0xC0) {
            // The baseline header must give 8-bit samples, the clip's height and width and 3
            // components, at least 6 plus 3 bytes per component; component ids sit at 6, 9 and 12.
            baseline = segmentLength >= 6 + 3 * 3 && segment[0] == 8 && be16(segment + 1) == height
                && be16(segment + 3) == width && segment[5] == 3;
            if (!baseline)
                return FrameColour::None;
            namedRgb = segment[6] == 'R' && segment[9] == 'G' && segment[12] == 'B';
        } else if (marker >= 0xC1 && marker <= 0xCF && marker != 0xC8 && marker != 0xCC) {
            return FrameColour::None; // another coding process
        } else if (marker == 0xEE && segmentLength >= 12 && std::memcmp(segment, "Adobe", 5) == 0) {
            adobeTransform = segment[11];
        } else if (marker == 0xDA) {
            // A scan counts only after a baseline frame header and at least one Huffman table
            // segment.
            if (!baseline || !tables || !endsAsOnePicture(b, pos + 2 + length, size))
                return FrameColour::None;
            // An Adobe transform of 0 means RGB; the component names decide only when there is no
            // Adobe marker.
            const bool rgb = adobeTransform == 0 || (adobeTransform < 0 && namedRgb);
            return rgb ? FrameColour::Rgb : FrameColour::YCbCr;
        }
        pos += 2 + length;
    }
    // A frame with no scan header gives None.
    return FrameColour::None;
}

}
