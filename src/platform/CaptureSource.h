#pragma once

#include "platform/GstSupport.h"
#include "platform/VideoFormat.h"

#include <QString>
#include <optional>
#include <vector>

namespace platform::gst {

// A new source element for the named capture device, with the caps the device offers.
struct CaptureSource {
    Ref<GstElement> element;
    Ref<GstCaps> caps;
};
std::optional<CaptureSource> createCaptureSource(const QString& deviceName, QString* error);

// The devices of a class ("Video/Source", "Audio/Source") that GStreamer's device monitor reports now, and the
// name each is listed by.
std::vector<Ref<GstDevice>> monitoredDevices(const char* deviceClass);
QString nameOf(GstDevice* device);

// The caps of a format, fixed.
Ref<GstCaps> capsOf(const VideoFormat& format);

}
