#pragma once

#include <QString>

class QImage;

namespace platform {

enum class PictureFormat { Bmp, Jpeg };

// Writes the picture as a BMP or JPEG file (quality 1-100 for JPEG); the file appears complete or not at all.
// "" or why it was not written. Any thread.
QString writePicture(const QImage& picture, const QString& path, PictureFormat format, int quality);

}
