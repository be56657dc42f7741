#pragma once

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <QString>
#include <QtGlobal>
#include <memory>

class DcmDataset;
class DcmItem;
class DcmPixelData;
class OFCondition;

namespace platform::dicom {

// The most pixel memory one image may take when decoded: more is refused before anything is allocated.
constexpr quint64 kMaxPixelBytes = quint64(512) << 20;

// Why the pixel data cannot hold the image the attributes describe (rows, columns, samples, bits, frames, and
// the bytes or fragments actually present, within kMaxPixelBytes); "" when it can or there are no pixels. Reads
// only attributes and lengths: no pixel value is loaded or decoded.
QString pixelDataProblem(DcmItem& dataset);

// Why an RLE-coded frame (one fragment: its header of segment offsets, then the PackBits-coded segments) does not
// decode to segments of segmentBytes bytes each, as many as the header must name; "" when it does. The toolkit's
// decoder pads such a frame with black and calls it decoded.
QString rleFrameProblem(const quint8* bytes, quint64 size, int segments, quint64 segmentBytes);

// The transfer syntax the data set was saved or made in: its pixels' first coding when they came compressed (a
// still coded at capture, a JPEG file), else the syntax it was read in, else Explicit VR Little Endian. Decoding
// the pixels for display later does not change it.
E_TransferSyntax savedSyntax(const DcmItem& dataset);

// Puts the data set's pixels in that syntax without coding them anew: the coding they were saved in (whatever its
// parameters, such as a JPEG quality), or decoded for an uncompressed syntax. Fails for any other coding.
OFCondition chooseSavedOrDecoded(DcmDataset& dataset, E_TransferSyntax syntax);

// 8-bit pixels, one frame after the other, that libjpeg-turbo can take as they are.
struct PlainPixels {
    const quint8* bytes = nullptr;
    int width = 0;
    int height = 0;
    int frames = 1;
    bool grey = false;
    int rowBytes = 0; // 0: rows follow each other without padding
};

// The frames as baseline-coded JPEG (a subset of JPEG extended process 2) from libjpeg-turbo, far faster than the
// toolkit's own encoder, in an encapsulated pixel data element; colour is stored as YBR_FULL_422 as the standard
// requires of lossy RGB. Sets ratio to the compression ratio; null with the reason in error when it fails.
std::unique_ptr<DcmPixelData> jpegPixelData(const PlainPixels& pixels, int quality, double* ratio, QString* error);
// The photometric interpretation and lossy compression attributes of such pixels.
OFCondition describeJpeg(DcmItem& data, bool grey, double ratio);

}
