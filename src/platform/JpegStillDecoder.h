#pragma once

#include <QImage>
#include <optional>

namespace platform {

class DicomImage;

// One frame (from 0) of a stored 8-bit colour JPEG still (JPEG Baseline or Extended; YBR_FULL_422, YBR_FULL or
// RGB), decoded by libjpeg-turbo straight into a QImage::Format_RGB32 picture with the colours the toolkit's own
// decoder gives. Nothing when the image is not such a still or its stream is damaged, sized otherwise than its
// attributes say, or coded in a way the toolkit reads differently: the toolkit then decodes it as before.
// The picture is written into into's memory when into is a picture of its size and format that nothing else
// holds, else into new memory.
// Any thread, one thread at a time per image (the toolkit may load the pixel data from the file).
std::optional<QImage> decodeJpegStill(DicomImage& image, int frame, QImage into = QImage());

}
