#pragma once

#include <QString>
#include <QtGlobal>

class DcmItem;

namespace platform::dicom {

// The most pixel memory one image may take when decoded: more is refused before anything is allocated.
constexpr quint64 kMaxPixelBytes = quint64(512) << 20;

// Why the pixel data cannot hold the image the attributes describe (rows, columns, samples, bits, frames, and
// the bytes or fragments actually present, within kMaxPixelBytes); "" when it can or there are no pixels. Reads
// only attributes and lengths: no pixel value is loaded or decoded.
QString pixelDataProblem(DcmItem& dataset);

}
