#pragma once

#include "platform/VideoFormat.h"

#include <ostream>

namespace platform {
// Lets GoogleTest show a format by its text in failure messages.
void PrintTo(const VideoFormat& format, std::ostream* os);
}

// Formats as a capture device lists them, at a whole number of frames per second.
platform::VideoFormat raw(const char* pixelFormat, int width, int height, int rate = 30);
platform::VideoFormat jpeg(int width, int height, int rate = 30);
