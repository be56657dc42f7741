#pragma once

#include "core/ops/OpenStudy.h"

namespace platform {
class DicomImage;
struct DicomResult;
}

namespace modMain {

// Stamps a new image with the open study: UIDs (a new SOP instance UID), patient, exam and request, Secondary
// Capture class, and the next image number of the series, which the study's number advances to; the caller hands
// the advanced number back to the editor. Stops at the first attribute the toolkit refuses.
platform::DicomResult FillDicomHeader(OpenStudy& study, const QString& companyName, platform::DicomImage& image);

}
