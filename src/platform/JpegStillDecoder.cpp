#include "platform/JpegStillDecoder.h"

#include "platform/DicomImage.h"
#include "platform/DicomPixels.h"
#include "platform/DicomToolkit.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace platform {

namespace {

enum class Colours { Ybr, Rgb };

struct StillAttributes {
    int width = 0;
    int height = 0;
    int frames = 1;
    Colours colours = Colours::Ybr;
};

// The attributes of an 8-bit colour picture coded as the toolkit codes its lossy JPEG; nothing for anything else.
std::optional<StillAttributes> stillAttributes(DcmItem& data)
{
    Uint16 rows = 0, columns = 0, samples = 0, allocated = 0, stored = 0, signedness = 0, planar = 0;
    OFString photometric;
    if (data.findAndGetUint16(DCM_Rows, rows).bad() || data.findAndGetUint16(DCM_Columns, columns).bad()
        || data.findAndGetUint16(DCM_SamplesPerPixel, samples).bad()
        || data.findAndGetUint16(DCM_BitsAllocated, allocated).bad()
        || data.findAndGetUint16(DCM_BitsStored, stored).bad()
        || data.findAndGetOFString(DCM_PhotometricInterpretation, photometric).bad())
        return std::nullopt;
    data.findAndGetUint16(DCM_PixelRepresentation, signedness);
    // JPEG interleaves its samples; a plane-by-plane claim is left to the toolkit's reading of it.
    data.findAndGetUint16(DCM_PlanarConfiguration, planar);
    Sint32 frames = 1;
    if (data.tagExistsWithValue(DCM_NumberOfFrames) && data.findAndGetSint32(DCM_NumberOfFrames, frames).bad())
        return std::nullopt;
    const bool ybr = photometric == "YBR_FULL_422" || photometric == "YBR_FULL";
    if (samples != 3 || allocated != 8 || stored != 8 || signedness != 0 || planar != 0 || frames < 1
        || !(ybr || photometric == "RGB") || rows == 0 || columns == 0
        || quint64(rows) * columns * 4 > dicom::kMaxPixelBytes)
        return std::nullopt;
    return StillAttributes {columns, rows, int(frames), ybr ? Colours::Ybr : Colours::Rgb};
}

// The JPEG fragments as they came from the file or the capture, when they are JPEG Baseline or Extended.
DcmPixelSequence* jpegFragments(DcmItem& data)
{
    DcmElement* element = nullptr;
    if (data.findAndGetElement(DCM_PixelData, element).bad() || !element)
        return nullptr;
    auto* pixels = dynamic_cast<DcmPixelData*>(element);
    if (!pixels)
        return nullptr;
    E_TransferSyntax syntax = EXS_Unknown;
    const DcmRepresentationParameter* parameter = nullptr;
    pixels->getOriginalRepresentationKey(syntax, parameter);
    if (syntax != EXS_JPEGProcess1 && syntax != EXS_JPEGProcess2_4)
        return nullptr;
    DcmPixelSequence* fragments = nullptr;
    if (pixels->getEncapsulatedRepresentation(syntax, parameter, fragments).bad())
        return nullptr;
    return fragments;
}

// The frame's JPEG stream: its own fragment when every frame has one, all fragments when a single frame spans
// several. Frames spread over fragments otherwise are left to the toolkit, which reads the offset table.
bool frameStream(DcmPixelSequence& fragments, int frames, int frame, std::vector<Uint8>& joined,
    const Uint8*& bytes, unsigned long& size)
{
    const unsigned long count = fragments.card() > 0 ? fragments.card() - 1 : 0;
    const auto fragment = [&fragments](unsigned long index, Uint8*& data) -> unsigned long {
        DcmPixelItem* item = nullptr;
        if (fragments.getItem(item, index).bad() || !item || item->getUint8Array(data).bad() || !data)
            return 0;
        return item->getLength();
    };
    Uint8* data = nullptr;
    if (count == unsigned(frames)) {
        size = fragment(unsigned(frame) + 1, data);
        bytes = data;
        return size > 0;
    }
    if (frames != 1 || count == 0)
        return false;
    for (unsigned long i = 1; i <= count; ++i) {
        const unsigned long length = fragment(i, data);
        if (length == 0)
            return false;
        joined.insert(joined.end(), data, data + length);
    }
    bytes = joined.data();
    size = joined.size();
    return true;
}

using Decoder = std::unique_ptr<void, int (*)(tjhandle)>;

// QImage::Format_RGB32's bytes in memory.
constexpr int kRgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRA : TJPF_ARGB;

}

std::optional<QImage> decodeJpegStill(DicomImage& image, int frame, QImage into)
{
    DcmItem& data = *toolkitFile(image).getDataset();
    const std::optional<StillAttributes> still = stillAttributes(data);
    DcmPixelSequence* fragments = still ? jpegFragments(data) : nullptr;
    if (!fragments || frame < 0 || frame >= still->frames)
        return std::nullopt;
    std::vector<Uint8> joined;
    const Uint8* bytes = nullptr;
    unsigned long size = 0;
    if (!frameStream(*fragments, still->frames, frame, joined, bytes, size))
        return std::nullopt;

    const Decoder decoder(tjInitDecompress(), tjDestroy);
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    if (!decoder.get()
        || tjDecompressHeader3(decoder.get(), bytes, size, &width, &height, &subsampling, &colourSpace) != 0)
        return std::nullopt;
    // The toolkit turns YBR into RGB and takes RGB as it is coded: a stream coded the other way round (or grey)
    // would come out differently from its decoder and its colours.
    const int expected = still->colours == Colours::Ybr ? TJCS_YCbCr : TJCS_RGB;
    if (width != still->width || height != still->height || colourSpace != expected || subsampling == TJSAMP_GRAY)
        return std::nullopt;
    const bool reusable = into.size() == QSize(width, height) && into.format() == QImage::Format_RGB32
        && into.isDetached();
    QImage picture = reusable ? std::move(into) : QImage(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return std::nullopt;
    // Any warning (a stream cut short, a damaged entropy code) refuses the frame rather than show a guess.
    const int decoded = tjDecompress2(decoder.get(), bytes, size, picture.bits(), width,
        int(picture.bytesPerLine()), height, kRgb32, TJFLAG_STOPONWARNING);
    if (decoded != 0)
        return std::nullopt;
    return picture;
}

}
