#pragma once

#include "platform/GstSupport.h"
#include "platform/VideoFormat.h"

#include <QString>
#include <optional>

namespace platform::gst {

// A new source element for the named capture device, with the caps the device offers.
struct CaptureSource {
    Ref<GstElement> element;
    Ref<GstCaps> caps;
};
std::optional<CaptureSource> createCaptureSource(const QString& deviceName, QString* error);

// The caps of a format, fixed.
Ref<GstCaps> capsOf(const VideoFormat& format);

}
