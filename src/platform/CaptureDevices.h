#pragma once

#include "platform/VideoFormat.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace platform {

// The video sources of this machine: the cameras and capture cards GStreamer's device monitor reports
// (class "Video/Source"), then the always-present test pattern, so capture works on any machine.
// Any thread; each call asks the system afresh.
inline const QString kTestPatternDevice = QStringLiteral("Test Pattern");

QStringList captureDeviceNames();

// Every format the named device offers, in the device's order: one entry per pixel format, size and frame rate.
// Sizes or rates that a device gives as a range are offered at the common sizes and rates inside it. Empty, with
// the reason, when no such device is present.
std::vector<VideoFormat> captureFormats(const QString& deviceName, QString* error = nullptr);

// The format the named device is asked for at a requested size: that size where the device takes it (any size
// inside a range it gives), else the nearest size it offers; 30 frames a second where it offers them. Nothing,
// with the reason, when no such device is present.
std::optional<VideoFormat> captureFormatOfSize(const QString& deviceName, QSize size, QString* error = nullptr);

}
