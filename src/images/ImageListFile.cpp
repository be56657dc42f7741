#include "images/ImageListFile.h"

#include <QFileInfo>

ImageListKind kindOf(const QString& type)
{
    const QString t = type.toUpper();
    if (t == QLatin1String("IMAGE"))
        return ImageListKind::Image;
    if (t == QLatin1String("JPG") || t == QLatin1String("BMP"))
        return ImageListKind::Picture;
    if (t == QLatin1String("VIDEO"))
        return ImageListKind::Video;
    return ImageListKind::Other;
}

QString cannotReadMessage(const QString& path, const QString& why)
{
    const QString message = QStringLiteral("Cant read/access ") + path;
    // A missing file says all there is to say; for one that is there the toolkit's reason tells what is wrong.
    if (why.isEmpty() || !QFileInfo(path).isFile())
        return message;
    return message + QStringLiteral(": ") + why;
}
