#pragma once

#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"

#include <QString>

// The test pattern streaming at 320x240, 30 fps; error says why it did not start.
struct LiveSource {
    LiveSource()
    {
        session.setDevice(platform::kTestPatternDevice);
        session.setFormat(platform::VideoFormat {platform::VideoFormat::kRaw, "I420", 320, 240, 30, 1});
        error = session.start();
    }
    platform::CaptureSession session;
    QString error;
};
