#include "capture/ops/StillFiles.h"

#include "platform/DicomImage.h"

#include <QDir>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

StillFiles::StillFiles(const QString& folder, const QString& transNo, const QString& stamp, int number)
    : baseName(transNo + QLatin1Char('-') + stamp + QLatin1Char('-') + QString::number(number)),
      dcmName(baseName + QStringLiteral(".dcm")),
      dcmPath(QDir(folder).filePath(dcmName))
{
}

platform::DicomResult writeStillFile(platform::DicomImage& image, const QString& path)
{
    image.fileFormat().getDataset()->findAndDeleteElement(DCM_ReferencedFileID);
    return image.write(path, platform::kJpegExtended, kStillJpegQuality);
}
