#pragma once

#include <QString>

class ViewerImage;

// "Save as...": the image as a PS3.10 file in JPEG Extended at quality 100, under the name as given.
QString saveImageAs(ViewerImage& image, const QString& path);

// What "Export Image" writes for a name: an AVI of the image's frames for a name ending in "AVI" (any letter case),
// else a picture by the name's extension.
enum class ExportFormat { Avi, Bmp, Jpeg, Unknown };
ExportFormat exportFormat(const QString& path);

// The JPEG quality of exported pictures and clips.
constexpr int kExportJpegQuality = 90;

// "Export Image": the image as the viewer shows it (its window applied) written as a BMP or JPEG picture of its
// shown frame, or as an AVI of all its frames at the image's frame rate. "" or why nothing was written; a name of
// no known format writes nothing and says so. A clip that fails is not left behind.
QString exportImage(ViewerImage& image, const QString& path);
