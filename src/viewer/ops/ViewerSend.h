#pragma once

#include "core/ops/DicomOptions.h"

#include <QString>

class Log;
class ViewerImages;
namespace platform {
class DicomImage;
}

// What a send from the viewer leaves for the window to say in a message box; "" for nothing.
struct ViewerSendOutcome {
    QString message;
};

// Both send what was saved, as it was saved: an image goes out in the syntax its file has when the node takes it,
// else decoded, from a copy; the viewer's images are never changed by a send.

// "Dicom Send": stores the image (none when the viewer is empty) on the storage node of the options. "Send
// Complete." is logged when it was stored or there was nothing to send; a refusal by the node gives "Send failed -
// code " and its status, any other failure "Cannot Send." and why, and neither logs "Send Complete.".
ViewerSendOutcome SendSelectedImage(const DicomOptions& options, platform::DicomImage* image, Log& log);

// "Dicom Send All": stores the viewer's images in their order on one association, logging each image's patient
// name as it is sent. The first image the node refuses gives "Send failed - code " and its status, any other
// failure the log line "Cannot Send" and why; either ends the send: no association is opened after it, the images
// after it are not sent and "Send Complete." is not logged.
ViewerSendOutcome SendAllImages(const DicomOptions& options, const ViewerImages& images, Log& log);
