#pragma once

#include "capture/ops/StillFiles.h"
#include "core/ops/OpenStudy.h"

#include <QImage>
#include <memory>

namespace platform {
class DicomImage;
}

// A still of the open study made from a grabbed frame: the image, kept in memory for the viewer with its file's
// name as Referenced File ID; or why it was not made.
struct CapturedStill {
    QString error;
    std::unique_ptr<platform::DicomImage> image;
};

// Stamps the frame with the open study (whose image number advances, see FillDicomHeader) and writes it to its
// file as JPEG Extended. The viewer takes the same image afterwards: nothing is copied for it.
CapturedStill CaptureStillFile(
    const QImage& frame, OpenStudy& study, const QString& companyName, const StillFiles& files);
