/*
 * Encodes a QImage with QImageWriter into a QSaveFile, so the target appears only on commit; a
 * failed encode cancels the save and leaves any existing file untouched.
 */
#include "platform/PictureFile.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

namespace platform {

QString writePicture(const QImage& picture, const QString& path, PictureFormat format, int quality)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    QImageWriter writer(&file, format == PictureFormat::Bmp ? "bmp" : "jpeg");
    // Quality matters only to lossy formats such as JPEG.
    writer.setQuality(quality);
    if (!writer.write(picture)) {
        file.cancelWriting();
        return QStringLiteral("Cannot write %1: %2").arg(path, writer.errorString());
    }
    if (!file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return {};
}

}
