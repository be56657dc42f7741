#pragma once

#include "platform/GstSupport.h"

#include <QString>
#include <vector>

namespace platform {

// An installed video encoder whose output an AVI file takes, with what it lets the user set.
struct ClipCodec {
    QString factory; // the GStreamer element, "jpegenc"
    QString name;    // as listed: "Motion JPEG (jpegenc)"
    QString about;   // what it is and who made it, as its plugin says
    bool quality = false;
    bool dataRate = false;
    bool keyFrames = false;
};

// The encoders of this machine that avimux takes, Motion JPEG first (it is always there, so the default clip
// works on every machine), then the others by name. Any thread.
std::vector<ClipCodec> clipCodecs();

// How a clip is encoded.
struct ClipOptions {
    QString codec = QStringLiteral("jpegenc");
    int quality = 75;        // 0..100, for a codec that takes it
    int keyFrameSeconds = 0; // 0 leaves key frames to the encoder
    int bytesPerSecond = 0;  // 0 sets no data-rate limit
};

namespace gst {
// A new encoder element of the options' codec with the options applied for the given frame rate; null, with the
// reason, when the codec is not installed.
Ref<GstElement> createClipEncoder(const ClipOptions& options, double framesPerSecond, QString* error);
}

}
