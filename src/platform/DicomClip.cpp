/*
 * Turns an AVI clip into the multi-frame picture of a DicomImage. importClip opens the file and
 * reads the clip's structure through readClip, then first tries keepMotionJpeg, which stores
 * Motion JPEG frames as they are coded; when that fails it falls back to importDecodedClip, which
 * decodes every frame into one uncompressed RGB array. Both paths hand the pixel data to
 * setPicture and end in describeCine, which writes the frame count, timing and SOP class.
 * pixelSyntax then reports the transfer syntax the pixel data is held in.
 */
#include "platform/AviClip.h"
#include "platform/ClipFrames.h"
#include "platform/DicomImage.h"
#include "platform/DicomPixels.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <QFile>
#include <QSize>

#include <cmath>
#include <cstring>

namespace platform {

namespace {

QString conditionText(const OFCondition& status)
{
    return QString::fromLatin1(status.text());
}

// The clip's structure, or why it is not imported.
AviClip readClip(QIODevice& avi)
{
    // readAviClip applies the frame and decoded-byte limits and sets tooLong when the clip passes
    // either. The byte limit is shown in MB by shifting right 20 bits, so 1073741824 bytes reads
    // as 1024.
    AviClip clip = readAviClip(avi, kMaxClipFrames, dicom::kMaxPixelBytes);
    if (clip.tooLong)
        clip.error = QStringLiteral("The clip is too long to import: %1. A clip may have at most %2 frames, whose "
                                    "pictures take at most %3 MB decoded.")
                         .arg(clip.error)
                         .arg(kMaxClipFrames)
                         .arg(dicom::kMaxPixelBytes >> 20);
    else if (!clip.ok())
        clip.error = QStringLiteral("The clip cannot be read: %1.").arg(clip.error);
    return clip;
}

}

DicomResult DicomImage::importClip(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DicomResult::failure(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    const AviClip clip = readClip(file);
    if (!clip.ok())
        return DicomResult::failure(clip.error);
    // Motion JPEG frames that DICOM cannot take as they are (interlaced fields, other coding processes, RGB coded
    // without the colour transform) are decoded like any other clip's: kept losslessly as the pictures they show.
    if (clip.isMotionJpeg() && keepMotionJpeg(clip).ok())
        return {};
    // decodeClipFrames opens the clip by its path, not through this device.
    file.close();
    return importDecodedClip(path, clip);
}

DicomResult DicomImage::importMotionJpeg(QIODevice& avi)
{
    const AviClip clip = readClip(avi);
    if (!clip.ok())
        return DicomResult::failure(clip.error);
    return keepMotionJpeg(clip);
}

DicomResult DicomImage::keepMotionJpeg(const AviClip& clip)
{
    if (!clip.isMotionJpeg())
        return DicomResult::failure(QStringLiteral("The clip is not coded as Motion JPEG."));
    // The pixel sequence's first item is the basic offset table, inserted empty here and filled
    // below once every frame's offset is known.
    auto sequence = std::make_unique<DcmPixelSequence>(DcmTag(DCM_PixelData, EVR_OB));
    sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB)));
    DcmOffsetList offsets;
    quint64 compressed = 0;
    // The first frame's colour coding sets the rule: every later frame must be JPEG Baseline of
    // the same size and coding.
    const FrameColour colour = baselineFrameColour(clip.frames.front(), clip.width, clip.height);
    // A lossy multi-frame colour image holds YCbCr-coded frames (YBR_FULL_422); RGB-coded ones have no such label.
    if (colour == FrameColour::Rgb)
        return DicomResult::failure(QStringLiteral("The clip's frames are coded as RGB, which a lossy JPEG image "
                                                   "of several frames cannot carry."));
    for (size_t i = 0; i < clip.frames.size(); ++i) {
        const QByteArray& frame = clip.frames[i];
        // FrameColour::None means the frame is no usable Baseline colour picture, so a clip whose
        // first frame is not one fails at frame 1.
        if (colour == FrameColour::None || baselineFrameColour(frame, clip.width, clip.height) != colour)
            return DicomResult::failure(
                QStringLiteral("Frame %1 of the clip is no JPEG Baseline colour picture of %2 x %3 pixels coded "
                               "as the first.")
                    .arg(i + 1)
                    .arg(clip.width)
                    .arg(clip.height));
        // Each call appends the frame and records its offset in offsets, which feeds the offset
        // table.
        const OFCondition stored = sequence->storeCompressedFrame(
            offsets, reinterpret_cast<Uint8*>(const_cast<char*>(frame.constData())), Uint32(frame.size()), 0);
        if (stored.bad())
            return DicomResult::failure(QStringLiteral("Cannot keep a frame of the clip: %1").arg(conditionText(stored)));
        compressed += quint64(frame.size());
    }
    DcmPixelItem* table = nullptr;
    // A single frame leaves the offset table empty.
    if (clip.frames.size() > 1 && sequence->getItem(table, 0).good() && table)
        table->createOffsetTable(offsets);
    auto pixelData = std::make_unique<DcmPixelData>(DcmTag(DCM_PixelData, EVR_OB));
    // The pixel data takes ownership of the sequence as its JPEG Baseline (Process 1)
    // representation.
    pixelData->putOriginalRepresentation(EXS_JPEGProcess1, nullptr, sequence.release());
    if (const DicomResult set = setPicture(std::move(pixelData), QSize(clip.width, clip.height), false); !set.ok())
        return set;
    // The compression ratio is decoded bytes over compressed bytes: ten 640 x 480 frames decode to
    // 9216000 bytes, so 921600 compressed bytes give 10. qMax keeps the divisor at least 1.
    const double decoded = double(clip.width) * clip.height * 3 * double(clip.frames.size());
    const OFCondition described =
        dicom::describeJpeg(*m_file->getDataset(), false, decoded / double(qMax<quint64>(compressed, 1)));
    if (described.bad())
        return DicomResult::failure(QStringLiteral("Cannot describe the clip's frames: %1").arg(conditionText(described)));
    // The image now stands as if read from a file of this syntax, so the viewer decodes it as such.
    m_file->getDataset()->updateOriginalXfer();
    return describeCine(qint64(clip.frames.size()), clip.frameTime());
}

DicomResult DicomImage::importDecodedClip(const QString& path, const AviClip& clip)
{
    const qint64 frames = clip.frameCount;
    const QSize size(clip.width, clip.height);
    // Three bytes per pixel: a 640 x 480 frame takes 921600 bytes.
    const size_t frameBytes = size_t(size.width()) * size_t(size.height()) * 3;
    auto pixelData = std::make_unique<DcmPixelData>(DcmTag(DCM_PixelData, EVR_OB));
    Uint8* target = nullptr;
    // The array for every frame the header announces is allocated before any frame is decoded.
    const OFCondition created = pixelData->createUint8Array(Uint32(frameBytes * size_t(frames)), target);
    if (created.bad() || !target)
        return DicomResult::failure(QStringLiteral("No memory for the clip's pictures: %1").arg(conditionText(created)));
    qint64 decoded = 0;
    QString refused;
    // The callback copies each decoded picture into the next frame slot. Returning false stops
    // decoding, and refused holds why.
    const QString error = decodeClipFrames(path, [&](const QImage& picture) {
        if (picture.size() != size)
            refused = QStringLiteral("Frame %1 of the clip measures %2 x %3 pixels, not %4 x %5.")
                          .arg(decoded + 1)
                          .arg(picture.width())
                          .arg(picture.height())
                          .arg(size.width())
                          .arg(size.height());
        else if (decoded == frames)
            refused = QStringLiteral("The clip decodes to more frames than its %1.").arg(frames);
        if (!refused.isEmpty())
            return false;
        // Rows are copied one by one because a QImage pads each scan line to a 4-byte boundary, so
        // its lines need not lie end to end.
        Uint8* at = target + frameBytes * size_t(decoded++);
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(at + size_t(y) * size_t(size.width()) * 3, picture.constScanLine(y), size_t(size.width()) * 3);
        return true;
    });
    if (!error.isEmpty() || !refused.isEmpty())
        return DicomResult::failure(error.isEmpty() ? refused : error);
    if (decoded == 0)
        return DicomResult::failure(QStringLiteral("The clip holds no picture that decodes."));
    // A decoder may drop frames it cannot read: the image holds those it gave.
    if (decoded < frames) {
        // With fewer frames than announced, the decoded ones are copied into pixel data of exactly
        // that length, so NumberOfFrames matches the bytes held.
        auto whole = std::make_unique<DcmPixelData>(DcmTag(DCM_PixelData, EVR_OB));
        const OFCondition copied = whole->putUint8Array(target, Uint32(frameBytes * size_t(decoded)));
        if (copied.bad())
            return DicomResult::failure(QStringLiteral("No memory for the clip's pictures: %1").arg(conditionText(copied)));
        pixelData = std::move(whole);
    }
    if (const DicomResult set = setPicture(std::move(pixelData), size, false); !set.ok())
        return set;
    // The frame count given is the number decoded, not the header's.
    return describeCine(decoded, clip.frameTime());
}

DicomResult DicomImage::describeCine(qint64 frames, double frameTime)
{
    DcmDataset& data = *m_file->getDataset();
    // The frame increment pointer names FrameTime as the attribute that spaces the frames.
    OFCondition status = data.putAndInsertString(DCM_NumberOfFrames, QByteArray::number(frames).constData());
    if (status.good())
        status = data.putAndInsertTagKey(DCM_FrameIncrementPointer, DCM_FrameTime);
    // FrameTime is a decimal string of at most 16 characters: 10 significant digits, cut to 16. A
    // frame time of 0 or less leaves FrameTime and CineRate out.
    if (status.good() && frameTime > 0)
        status = data.putAndInsertString(DCM_FrameTime, QByteArray::number(frameTime, 'g', 10).left(16).constData());
    // CineRate is frames per second rounded, at least 1: a frame time of 40 ms gives 25.
    if (status.good() && frameTime > 0)
        status = data.putAndInsertString(
            DCM_CineRate, QByteArray::number(qMax<qint64>(1, std::llround(1000.0 / frameTime))).constData());
    // A modality's video output shows its own annotation, and the clip may carry the patient's name.
    if (status.good())
        status = data.putAndInsertString(DCM_BurnedInAnnotation, "YES");
    if (status.good())
        status = data.putAndInsertString(
            DCM_SOPClassUID, kMultiframeTrueColorSecondaryCaptureImageStorage.toLatin1().constData());
    if (status.bad())
        return DicomResult::failure(QStringLiteral("Cannot describe the clip: %1").arg(conditionText(status)));
    return {};
}

// Encapsulated pixel data reports its own transfer syntax UID. Native pixel data, or none at all,
// reports explicit VR little endian.
QString DicomImage::pixelSyntax() const
{
    DcmElement* element = nullptr;
    if (m_file->getDataset()->findAndGetElement(DCM_PixelData, element).good() && element) {
        E_TransferSyntax syntax = EXS_Unknown;
        const DcmRepresentationParameter* parameter = nullptr;
        static_cast<DcmPixelData*>(element)->getCurrentRepresentationKey(syntax, parameter);
        if (DcmXfer(syntax).isEncapsulated())
            return QString::fromLatin1(DcmXfer(syntax).getXferID());
    }
    return kExplicitVrLittleEndian;
}

}
