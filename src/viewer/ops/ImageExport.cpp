/*
 * Writes a viewer image out in three ways. saveImageAs writes a DICOM file. exportImage writes
 * either a BMP or JPEG picture of the shown frame, or an AVI clip through writeClip, choosing
 * between them with exportFormat from the name alone. writeClip takes its rate from frameRate,
 * draws each frame through image.picture and pushes it to the AVI writer with a timestamp. It
 * finishes the writer even when a frame fails and removes the file on any error.
 */
#include "viewer/ops/ImageExport.h"

#include "platform/AviWriter.h"
#include "platform/DicomImage.h"
#include "platform/PictureFile.h"
#include "viewer/ops/ViewerImage.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// A clip's rate as a fraction: the image's Frame Time (ms), else its Cine Rate, else 25 pictures a second.
struct FrameRate {
    int num = 25;
    int den = 1;
};

FrameRate frameRate(const platform::DicomImage& image)
{
    bool ok = false;
    const double frameTime = image.item(0x0018, 0x1063).valueItem(0).toDouble(&ok);
    // A Frame Time of 40 ms gives 25000/1000, which is 25 pictures a second. The max keeps the
    // numerator at least 1 for very long frame times: 3000000 ms rounds to 0 and becomes 1/1000.
    if (ok && frameTime > 0 && std::isfinite(frameTime))
        return {std::max(1, int(std::lround(1000000.0 / frameTime))), 1000};
    const int cineRate = image.item(0x0018, 0x0040).valueItem(0).toInt(&ok);
    if (ok && cineRate > 0)
        return {cineRate, 1};
    return {};
}

QString writeClip(ViewerImage& image, const QString& path)
{
    const FrameRate rate = frameRate(image.dicom());
    platform::AviWriter writer;
    if (QString error = writer.open(path, image.width(), image.height(), rate.num, rate.den, kExportJpegQuality,
                                    platform::AviPacing::EveryFrame);
        !error.isEmpty())
        return error;
    QString error;
    // Each frame's timestamp step in nanoseconds: 25/1 and 25000/1000 both give 40000000.
    const quint64 frameNs = quint64(1000000000.0 * rate.den / rate.num);
    for (int frame = 0; frame < image.frameCount() && error.isEmpty(); ++frame) {
        const QImage picture = image.picture(frame);
        if (picture.isNull())
            error = QStringLiteral("Frame %1 of the image cannot be drawn.").arg(frame + 1);
        else
            writer.push(picture, frame * frameNs);
    }
    // The writer is finished even after a frame failed. Its own error is reported only when no
    // frame error came first.
    const QString finished = writer.finish();
    if (error.isEmpty())
        error = finished;
    if (!error.isEmpty())
        QFile::remove(path);
    return error;
}

}

QString saveImageAs(ViewerImage& image, const QString& path)
{
    return image.dicom().write(path, platform::kJpegExtended, 100).error;
}

ExportFormat exportFormat(const QString& path)
{
    // The whole name is tested, not only its extension, so "clipavi" with no dot also counts as a
    // clip.
    if (path.endsWith(QLatin1String("AVI"), Qt::CaseInsensitive))
        return ExportFormat::Avi;
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("bmp"))
        return ExportFormat::Bmp;
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return ExportFormat::Jpeg;
    return ExportFormat::Unknown;
}

QString exportImage(ViewerImage& image, const QString& path)
{
    const ExportFormat format = exportFormat(path);
    if (format == ExportFormat::Unknown)
        return QStringLiteral("%1 was not written: name the file .bmp or .jpg for a picture, .avi for a clip.")
            .arg(path);
    if (image.isEmpty())
        return QStringLiteral("The image has no picture to export.");
    if (format == ExportFormat::Avi)
        return writeClip(image, path);
    // The displayed frame number is clamped into the image's frame range before drawing.
    const QImage picture = image.picture(std::clamp(image.display.Frame, 0, image.frameCount() - 1));
    if (picture.isNull())
        return QStringLiteral("The image cannot be drawn: %1 was not written.").arg(path);
    return platform::writePicture(
        picture, path, format == ExportFormat::Bmp ? platform::PictureFormat::Bmp : platform::PictureFormat::Jpeg,
        kExportJpegQuality);
}
