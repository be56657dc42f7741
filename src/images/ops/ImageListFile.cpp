#include "images/ops/ImageListFile.h"

#include <QFile>
#include <QFileInfo>

QString typeOfFile(const QString& fileName)
{
    // Imported files keep names the station did not make ("1.2.840.5.dcm", "IMG.DCM" from a disc): once stored
    // they must still open and send as the images they are.
    const int dot = fileName.lastIndexOf('.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1);
    if (extension.compare(QLatin1String("dcm"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Image");
    if (extension.compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Video");
    return extension;
}

QString typeOfContent(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(132);
    if (head.size() == 132 && head.endsWith("DICM"))
        return QStringLiteral("Image");
    if (head.startsWith("RIFF") && head.mid(8, 4) == "AVI ")
        return QStringLiteral("Video");
    return {};
}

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
    // The toolkit's reason often names the file as well; the message names it once.
    QString reason = why;
    if (reason.startsWith(path + QStringLiteral(": ")))
        reason.remove(0, path.size() + 2);
    reason.remove(QStringLiteral(": ") + path);
    return message + QStringLiteral(": ") + reason;
}
