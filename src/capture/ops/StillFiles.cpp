/*
 * Names a still's files as transNo-stamp-number with a .dcm name and path in the folder.
 * nextStillFiles picks the next number that is free on disk, and writeStillFile writes an image as
 * JPEG Extended at kStillJpegQuality.
 */
#include "capture/ops/StillFiles.h"

#include "platform/DicomImage.h"

#include <QDir>
#include <QFileInfo>
#include <limits>

StillFiles::StillFiles(const QString& folder, const QString& transNo, const QString& stamp, int number)
    : folder(folder), baseName(transNo + QLatin1Char('-') + stamp + QLatin1Char('-') + QString::number(number)),
      dcmName(baseName + QStringLiteral(".dcm")),
      dcmPath(QDir(folder).filePath(dcmName))
{
}

StillFiles nextStillFiles(const QString& folder, const QString& transNo, const QString& stamp, short& counter)
{
    const QDir dir(folder);
    for (;;) {
        // The counter advances before each try and is left at the number returned. For example, if
        // the counter is 4, number 5 is taken and 6 is free, the call returns 6 and leaves the
        // counter at 6.
        ++counter;
        StillFiles files(folder, transNo, stamp, counter);
        const bool taken =
            QFileInfo(files.dcmPath).isFile() || QFileInfo(dir.filePath(files.baseName + ".avi")).isFile();
        // At the largest short value the name is returned even if taken, which ends the loop.
        if (!taken || counter == std::numeric_limits<short>::max())
            return files;
    }
}

platform::DicomResult writeStillFile(platform::DicomImage& image, const QString& path)
{
    return image.write(path, platform::kJpegExtended, kStillJpegQuality);
}
