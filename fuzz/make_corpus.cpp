// Writes the fuzzer's seed corpus: the test files of every kind (good in every syntax, hostile, truncated), and for
// the import, small pictures and short Motion JPEG AVI files, whole, truncated and with flipped bytes.
#include "support/DicomVariants.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <cstdio>
#include <vector>

namespace {

// Four bytes holding value least significant byte first, the byte order of every RIFF size and AVI
// header field written below.
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray chunk(const QByteArray& id, const QByteArray& data)
{
    // The size field counts only the data, and an odd-sized chunk gets one zero pad byte so the
    // next chunk starts on an even offset: 3 data bytes give 4 + 4 + 3 + 1 = 12 bytes.
    QByteArray bytes = id + le32(quint32(data.size())) + data;
    if (data.size() % 2)
        bytes += '\0';
    return bytes;
}

// A LIST chunk whose data starts with its four-character type, such as hdrl, strl or movi.
QByteArray list(const QByteArray& type, const QByteArray& content)
{
    return chunk("LIST", type + content);
}

// One flat-coloured picture encoded by Qt in format; shade moves red and green in opposite
// directions, so two shades give two different frames.
QByteArray picture(const char* format, int width, int height, int shade)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(shade, 255 - shade, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A Motion JPEG clip at 25 frames a second, as a capture program writes one.
QByteArray motionJpeg(const std::vector<QByteArray>& frames, int width, int height)
{
    // The 56-byte AVI main header: frame time in microseconds at offset 0, frame count at 16,
    // stream count at 24, width and height at 32 and 36.
    QByteArray main(56, '\0');
    qToLittleEndian<quint32>(40000, main.data());
    qToLittleEndian<quint32>(quint32(frames.size()), main.data() + 16);
    qToLittleEndian<quint32>(1, main.data() + 24);
    qToLittleEndian<quint32>(quint32(width), main.data() + 32);
    qToLittleEndian<quint32>(quint32(height), main.data() + 36);
    // Video stream header with the MJPG handler: scale 1 at offset 20 and rate 25 at 24 give 25
    // frames a second, and the length is at 32.
    QByteArray stream = QByteArray("vidsMJPG") + QByteArray(56 - 8, '\0');
    qToLittleEndian<quint32>(1, stream.data() + 20);
    qToLittleEndian<quint32>(25, stream.data() + 24);
    qToLittleEndian<quint32>(quint32(frames.size()), stream.data() + 32);
    // The 40-byte bitmap format header: one plane, 24 bits a pixel, MJPG as the compression code.
    QByteArray format(40, '\0');
    qToLittleEndian<quint32>(40, format.data());
    qToLittleEndian<qint32>(width, format.data() + 4);
    qToLittleEndian<qint32>(height, format.data() + 8);
    qToLittleEndian<quint16>(1, format.data() + 12);
    qToLittleEndian<quint16>(24, format.data() + 14);
    format.replace(16, 4, "MJPG");
    QByteArray movi;
    // Each frame becomes an 00dc chunk, and an empty frame gives a chunk of size zero.
    for (const QByteArray& frame : frames)
        movi += chunk("00dc", frame);
    const QByteArray header = list("hdrl", chunk("avih", main) + list("strl", chunk("strh", stream) + chunk("strf", format)));
    return chunk("RIFF", "AVI " + header + list("movi", movi));
}

std::vector<variants::DicomFile> importInputs()
{
    const QByteArray a = picture("JPEG", 32, 24, 40), b = picture("JPEG", 32, 24, 200);
    const QByteArray clip = motionJpeg({a, b, QByteArray(), a}, 32, 24);
    QByteArray flipped = clip;
    // Inverts the byte at each offset; offset 4 is the low byte of the RIFF chunk's size.
    for (const int at : {4, 40, 64, 120, 200, 230})
        flipped[at] = char(~flipped[at]);
    // These keep their own extensions, unlike the DICOM variants that main renames.
    // clip-other-size has a 24x32 second frame under a 32x24 header.
    return {
        {"picture.bmp", picture("BMP", 5, 3, 10)},
        {"picture.jpg", a},
        {"picture.png", picture("PNG", 6, 4, 120)},
        {"clip.avi", clip},
        {"clip-other-size.avi", motionJpeg({a, picture("JPEG", 24, 32, 90)}, 32, 24)},
        {"clip-truncated.avi", clip.left(clip.size() / 2)},
        {"clip-flipped.avi", flipped},
    };
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path()))
        return 1;
    int written = 0;
    const auto dcm = [](std::vector<variants::DicomFile> files) {
        for (variants::DicomFile& f : files)
            f.name += QStringLiteral(".dcm");
        return files;
    };
    for (const auto& files : {dcm(variants::goodFiles()), dcm(variants::hostileFiles()),
             dcm(variants::truncatedFiles()), importInputs()}) {
        for (const variants::DicomFile& f : files) {
            QFile out(folder.filePath(f.name));
            // A failed open or short write ends the run with 1, and the files written before it
            // stay in place.
            if (!out.open(QIODevice::WriteOnly) || out.write(f.bytes) != f.bytes.size())
                return 1;
            ++written;
        }
    }
    std::printf("%d seed files in %s\n", written, argv[1]);
    return 0;
}
