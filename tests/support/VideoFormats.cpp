/*
 * Builds capture formats with a frame rate in whole frames per second, and lets GoogleTest print
 * them by their text.
 */
#include "support/VideoFormats.h"

using platform::VideoFormat;

void platform::PrintTo(const VideoFormat& format, std::ostream* os)
{
    *os << format.toText().toStdString();
}

VideoFormat raw(const char* pixelFormat, int width, int height, int rate)
{
    return {VideoFormat::kRaw, QString::fromLatin1(pixelFormat), width, height, rate, 1};
}

VideoFormat jpeg(int width, int height, int rate)
{
    // A JPEG format carries no pixel format name.
    return {VideoFormat::kJpeg, QString(), width, height, rate, 1};
}
