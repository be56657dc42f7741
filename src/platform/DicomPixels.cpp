/*
 * Checks whether a data set's pixel data can hold the image its attributes describe, using only
 * attributes and lengths, and chooses transfer syntaxes for saving. pixelDataProblem has
 * descriptionProblem read the geometry into a Description. It bounds the decoded size by
 * kMaxPixelBytes, then compares that size with the native byte length or with the encapsulated
 * fragments, whose JPEG starts go through jpegStartsWell. rleFrameProblem walks one RLE frame's
 * PackBits segments, counting bytes without writing any output. savedSyntax and
 * chooseSavedOrDecoded both read the pixels' original representation through originalCoding, so
 * saving keeps the stored coding rather than coding the pixels again.
 */
#include "platform/DicomPixels.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcxfer.h>

namespace platform::dicom {

namespace {

// Attribute values filled by descriptionProblem. frames starts at 1 because Number of Frames is
// optional.
struct Description {
    Uint16 rows = 0, columns = 0, samples = 0, allocated = 0, stored = 0, highBit = 0;
    Sint32 frames = 1;
};

QString describe(const Description& d)
{
    return QStringLiteral("%1 frame(s) of %2 x %3 pixels, %4 sample(s) of %5 bits")
        .arg(d.frames)
        .arg(d.columns)
        .arg(d.rows)
        .arg(d.samples)
        .arg(d.allocated);
}

// Why the attributes themselves describe no image; "" when they do.
QString descriptionProblem(DcmItem& data, Description& d)
{
    // Binds each required tag to the Description field it fills, so one loop reads all six and
    // names the first one missing.
    const struct {
        const DcmTagKey& key;
        Uint16& value;
        const char* name;
    } required[] = {
        {DCM_Rows, d.rows, "Rows"},
        {DCM_Columns, d.columns, "Columns"},
        {DCM_SamplesPerPixel, d.samples, "Samples per Pixel"},
        {DCM_BitsAllocated, d.allocated, "Bits Allocated"},
        {DCM_BitsStored, d.stored, "Bits Stored"},
        {DCM_HighBit, d.highBit, "High Bit"},
    };
    for (const auto& r : required) {
        if (data.findAndGetUint16(r.key, r.value).bad())
            return QStringLiteral("%1 is missing").arg(QLatin1String(r.name));
    }
    // Number of Frames is read only when it is present with a value. When it is absent, frames
    // keeps its default of 1.
    if (data.tagExistsWithValue(DCM_NumberOfFrames) && data.findAndGetSint32(DCM_NumberOfFrames, d.frames).bad())
        return QStringLiteral("Number of Frames is no number");
    if (d.rows == 0 || d.columns == 0)
        return QStringLiteral("the image has %1 x %2 pixels").arg(d.columns).arg(d.rows);
    if (d.frames < 1)
        return QStringLiteral("Number of Frames is %1").arg(d.frames);
    if (d.samples != 1 && d.samples != 3 && d.samples != 4)
        return QStringLiteral("Samples per Pixel is %1").arg(d.samples);
    if (d.allocated != 1 && d.allocated != 8 && d.allocated != 16 && d.allocated != 32)
        return QStringLiteral("Bits Allocated is %1").arg(d.allocated);
    // Example: with 16 bits allocated, 12 stored and a high bit of 11 the check passes. A high bit
    // of 10 fails because 10 + 1 < 12.
    if (d.stored == 0 || d.stored > d.allocated || d.highBit >= d.allocated || d.highBit + 1 < d.stored)
        return QStringLiteral("Bits Stored %1 and High Bit %2 do not fit in %3 bits allocated")
            .arg(d.stored)
            .arg(d.highBit)
            .arg(d.allocated);
    return {};
}

}

namespace {

// True when a JPEG stream starts as one: SOI, then well-formed marker segments up to a frame header. The toolkit's
// JPEG decoder scans a frame's markers before decoding and never ends on some malformed ones.
bool jpegStartsWell(const Uint8* bytes, Uint32 size)
{
    // The stream must begin with SOI (FF D8) and have room for one more marker.
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    Uint32 pos = 2;
    // Each round needs four bytes: the marker pair and a two-byte length.
    while (pos + 4 <= size) {
        if (bytes[pos] != 0xFF)
            return false;
        const Uint8 marker = bytes[pos + 1];
        // FF FF is fill before a marker, so it advances one byte and reads again.
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        // SOF markers are C0 to CF, except C4 (DHT), C8 (reserved JPG) and CC (DAC).
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader)
            return true;
        // EOI, SOS or a stuffed zero before any frame header means the stream does not start as
        // expected.
        if (marker == 0xD9 || marker == 0xDA || marker == 0x00)
            return false;
        // TEM and the RST markers carry no length field.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        // The big-endian length includes its own two bytes, so it is at least 2. A length of
        // 0x0010 moves pos 18 bytes on.
        const Uint32 length = Uint32(bytes[pos + 2]) << 8 | bytes[pos + 3];
        if (length < 2)
            return false;
        pos += 2 + length;
    }
    // Running out of bytes before a frame header counts as a bad start.
    return false;
}

// Only these syntaxes get the JPEG start check. Other encapsulated codings are checked by fragment
// count and total length alone.
bool isJpegProcess(E_TransferSyntax syntax)
{
    return syntax == EXS_JPEGProcess1 || syntax == EXS_JPEGProcess2_4 || syntax == EXS_JPEGProcess14
        || syntax == EXS_JPEGProcess14SV1;
}

}

// A data set with no Pixel Data element returns "", so data sets without images pass.
QString pixelDataProblem(DcmItem& data)
{
    DcmElement* element = nullptr;
    if (data.findAndGetElement(DCM_PixelData, element).bad() || !element)
        return {};
    auto* pixels = dynamic_cast<DcmPixelData*>(element);
    if (!pixels)
        return QStringLiteral("the pixel data is not stored as pixel data");

    Description d;
    if (const QString problem = descriptionProblem(data, d); !problem.isEmpty())
        return problem;
    // The sizes are computed in 64 bits so the products cannot wrap. Example: 512 x 512 pixels, 1
    // sample and 16 bits allocated give 524,288 bytes per frame. At 100 frames that is 52,428,800
    // bytes (50 MB), under the limit. The +7 rounds partial bytes up for 1-bit images.
    const quint64 pixelCount = quint64(d.rows) * d.columns * d.samples;
    const quint64 frameBytes = (pixelCount * d.allocated + 7) / 8;
    // claimed rounds once over all frames, so for 1-bit data it can be smaller than frames times
    // frameBytes.
    const quint64 claimed = (pixelCount * quint64(d.frames) * d.allocated + 7) / 8;
    if (claimed > kMaxPixelBytes)
        return QStringLiteral("it claims %1 (%2 MB), more than the %3 MB an image may take")
            .arg(describe(d))
            .arg(claimed >> 20)
            .arg(kMaxPixelBytes >> 20);

    E_TransferSyntax syntax = EXS_Unknown;
    const DcmRepresentationParameter* parameter = nullptr;
    pixels->getCurrentRepresentationKey(syntax, parameter);
    DcmPixelSequence* fragments = nullptr;
    // Only encapsulated pixels have a fragment sequence. Native pixels fall through to the length
    // check below.
    if (DcmXfer(syntax).isEncapsulated() && pixels->getEncapsulatedRepresentation(syntax, parameter, fragments).good()
        && fragments) {
        // The first item is the offset table; each frame starts a fragment of its own.
        const quint64 fragmentCount = fragments->card() > 0 ? fragments->card() - 1 : 0;
        quint64 compressed = 0;
        for (unsigned long i = 1; i < fragments->card(); ++i) {
            DcmPixelItem* fragment = nullptr;
            if (fragments->getItem(fragment, i).good() && fragment)
                compressed += fragment->getLength();
        }
        // Fewer fragments than frames, or fragments that are all empty, cannot hold the image.
        // More fragments than frames passes, since a frame may span several fragments.
        if (fragmentCount < quint64(d.frames) || compressed == 0)
            return QStringLiteral("it claims %1, but its compressed pixel data holds %2 fragment(s) of %3 bytes")
                .arg(describe(d))
                .arg(fragmentCount)
                .arg(compressed);
        if (isJpegProcess(syntax)) {
            // A frame starts a fragment: the first always, and every one when each frame has one.
            const unsigned long checked = fragmentCount == quint64(d.frames) ? fragments->card() : 2;
            for (unsigned long i = 1; i < checked; ++i) {
                DcmPixelItem* fragment = nullptr;
                Uint8* bytes = nullptr;
                if (fragments->getItem(fragment, i).bad() || !fragment || fragment->getUint8Array(bytes).bad() || !bytes
                    || !jpegStartsWell(bytes, fragment->getLength()))
                    return QStringLiteral("its JPEG data is damaged (frame fragment %1 does not start as JPEG data)")
                        .arg(i);
            }
        }
        return {};
    }
    // For native pixels the element's byte length must reach claimed. The message counts the whole
    // frames present, e.g. 1,000,000 bytes at 524,288 per frame is 1 frame.
    const quint64 present = pixels->getLength();
    if (present < claimed)
        return QStringLiteral("it claims %1 (%2 bytes), but its pixel data holds %3 bytes, enough for %4 frame(s)")
            .arg(describe(d))
            .arg(claimed)
            .arg(present)
            .arg(frameBytes ? present / frameBytes : 0);
    return {};
}

// The header is 16 little-endian 32-bit words: the segment count, then segment offsets. Each
// segment ends where the next begins, and the last one ends at the frame's end.
QString rleFrameProblem(const quint8* bytes, quint64 size, int segments, quint64 segmentBytes)
{
    constexpr quint64 kHeaderBytes = 64;
    // Reads a little-endian 32-bit word. It is only called at offsets below 64, which the size
    // check below guards.
    const auto word = [bytes](quint64 at) {
        return quint64(bytes[at]) | quint64(bytes[at + 1]) << 8 | quint64(bytes[at + 2]) << 16
            | quint64(bytes[at + 3]) << 24;
    };
    if (size < kHeaderBytes)
        return QStringLiteral("its RLE frame is cut short within its header");
    if (word(0) != quint64(segments))
        return QStringLiteral("its RLE frame names %1 segment(s), not %2").arg(word(0)).arg(segments);
    for (int s = 0; s < segments; ++s) {
        const quint64 start = word(4 + 4 * quint64(s));
        const quint64 end = s + 1 < segments ? word(8 + 4 * quint64(s)) : size;
        // Offsets must lie past the header and in ascending order, and none may pass the frame
        // end.
        if (start < kHeaderBytes || start > end || end > size)
            return QStringLiteral("segment %1 of its RLE frame lies outside the frame").arg(s + 1);
        quint64 produced = 0;
        // PackBits coding: a count n from 0 to 127 copies n + 1 literal bytes, and n from -1 to
        // -127 repeats the next byte 1 - n times (0xFE gives 3 copies). -128 is skipped. The loop
        // stops once segmentBytes are produced, so trailing padding is ignored.
        for (quint64 at = start; at < end && produced < segmentBytes;) {
            const int n = qint8(bytes[at++]);
            if (n >= 0) {
                produced += quint64(n) + 1;
                at += quint64(n) + 1;
            } else if (n != -128) {
                produced += quint64(1 - n);
                ++at;
            }
            // A literal run or repeat byte that reaches past the segment's end means the segment
            // is truncated.
            if (at > end)
                return QStringLiteral("segment %1 of its RLE frame is cut short").arg(s + 1);
        }
        // Producing more than segmentBytes is tolerated. Only a short segment fails.
        if (produced < segmentBytes)
            return QStringLiteral("segment %1 of its RLE frame holds %2 of its %3 bytes")
                .arg(s + 1)
                .arg(produced)
                .arg(segmentBytes);
    }
    return {};
}

namespace {

// The coding the pixels came in and its parameters; EXS_Unknown when the item has no pixels.
E_TransferSyntax originalCoding(const DcmItem& dataset, const DcmRepresentationParameter*& parameter)
{
    // Reports EXS_Unknown and a null parameter when the item has no pixel data.
    E_TransferSyntax coding = EXS_Unknown;
    parameter = nullptr;
    DcmElement* element = nullptr;
    if (const_cast<DcmItem&>(dataset).findAndGetElement(DCM_PixelData, element).good() && element)
        static_cast<DcmPixelData*>(element)->getOriginalRepresentationKey(coding, parameter);
    return coding;
}

}

E_TransferSyntax savedSyntax(const DcmItem& dataset)
{
    const DcmRepresentationParameter* parameter = nullptr;
    if (const E_TransferSyntax pixels = originalCoding(dataset, parameter); DcmXfer(pixels).isEncapsulated())
        return pixels;
    // Only a DcmDataset records the syntax it was read in. A plain item skips this step.
    const auto* asRead = dynamic_cast<const DcmDataset*>(&dataset);
    const E_TransferSyntax read = asRead ? asRead->getOriginalXfer() : EXS_Unknown;
    // An encapsulated read syntax without encapsulated pixels, for example with no pixel data at
    // all, falls back to Explicit VR Little Endian.
    if (read != EXS_Unknown && !DcmXfer(read).isEncapsulated())
        return read;
    return EXS_LittleEndianExplicit;
}

OFCondition chooseSavedOrDecoded(DcmDataset& dataset, E_TransferSyntax syntax)
{
    // An uncompressed target decodes the pixels and needs no parameters.
    if (!DcmXfer(syntax).isEncapsulated())
        return dataset.chooseRepresentation(syntax, nullptr);
    // The toolkit takes a coding only with the very parameters it was made with; without them it codes the
    // pixels again, lossily.
    const DcmRepresentationParameter* parameter = nullptr;
    const E_TransferSyntax coding = originalCoding(dataset, parameter);
    // With no pixel data there is nothing to code, so any syntax is accepted.
    if (coding == EXS_Unknown && !dataset.tagExists(DCM_PixelData))
        return dataset.chooseRepresentation(syntax, nullptr);
    // A compressed coding other than the saved one would mean coding the pixels again, so it is
    // refused.
    if (coding != syntax)
        return EC_CannotChangeRepresentation;
    return dataset.chooseRepresentation(syntax, parameter);
}

}
