#pragma once

#include <QImage>
#include <QString>
#include <functional>

namespace platform {

// Decodes the video of a clip file picture by picture through GStreamer (its demuxers and every decoder installed)
// into RGB888 pictures, handed to frame in order; frame returns false to stop. Returns "" when the clip was decoded
// to its end or stopped, else why not. Blocks until done; any thread.
QString decodeClipFrames(const QString& path, const std::function<bool(const QImage&)>& frame);

}
