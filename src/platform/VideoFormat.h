#pragma once

#include <QString>
#include <optional>

namespace platform {

// One video format a capture device can deliver: raw pixels in a pixel format, or Motion JPEG, at one size and
// frame rate. Its text form is the GStreamer caps string, which is what the capture windows keep in their
// media-type file.
struct VideoFormat {
    static inline const QString kRaw = QStringLiteral("video/x-raw");
    static inline const QString kJpeg = QStringLiteral("image/jpeg");

    QString mediaType = kRaw;  // kRaw or kJpeg
    QString pixelFormat;       // raw only: "YUY2", "I420", "RGB", ...; empty for JPEG
    int width = 0;
    int height = 0;
    int rateNum = 0;  // frames per second as a fraction; 0 leaves the rate to the device
    int rateDen = 1;

    // "video/x-raw, format=(string)YUY2, width=(int)1024, height=(int)768, framerate=(fraction)30/1"
    QString toText() const;
    // Reads a text made by toText (or any equivalent fixed caps); nothing, with the reason, when the text is not
    // one complete format this layer can capture.
    static std::optional<VideoFormat> fromText(const QString& text, QString* error);

    // For a format chooser: "YUY2 1024x768 30 fps", "MJPEG 1920x1080 29.97 fps".
    QString label() const;
    QString sizeLabel() const;  // "1024x768"
    QString rateLabel() const;  // "30 fps", or "" without a rate
    double framesPerSecond() const { return rateNum > 0 && rateDen > 0 ? double(rateNum) / rateDen : 0.0; }

    bool operator==(const VideoFormat& o) const;
    bool operator!=(const VideoFormat& o) const { return !(*this == o); }
};

// The media-type file: one format as a line of text. Saving replaces the file as a whole (never half written);
// loading rejects a missing, oversized or malformed file with a reason.
QString saveVideoFormat(const QString& path, const VideoFormat& format);
std::optional<VideoFormat> loadVideoFormat(const QString& path, QString* error);

}
