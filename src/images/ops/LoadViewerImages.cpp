#include "images/ops/LoadViewerImages.h"

#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <QFileInfo>

QString tagWithRowFile(ViewerImage& image, const QString& fileName)
{
    return image.dicom().add(0x0004, 0x1500, fileName).error;
}

namespace {

QString addTagged(ViewerImages& images, std::shared_ptr<ViewerImage> image, const ImageListFile& file)
{
    if (const QString error = tagWithRowFile(*image, file.fileName); !error.isEmpty())
        return error;
    images.Add(std::move(image));
    return {};
}

// "" when the DICOM file was read and added, else why not.
QString addImage(ViewerImages& images, const ImageListFile& file)
{
    QString error;
    auto image = ViewerImage::fromFile(file.path, &error);
    return image ? addTagged(images, std::move(image), file) : error;
}

// "" when the picture was converted and added, else why not.
QString addPicture(ViewerImages& images, const ImageListFile& file)
{
    auto picture = std::make_unique<platform::DicomImage>();
    if (const platform::DicomResult r = picture->importFile(file.path, file.type.toUpper()); !r.ok())
        return r.error;
    QString error;
    auto image = ViewerImage::fromImage(std::move(picture), &error);
    return image ? addTagged(images, std::move(image), file) : error;
}

}

QStringList LoadViewerImages(ViewerImages& images, const std::vector<ImageListFile>& files)
{
    QStringList problems;
    for (const ImageListFile& file : files) {
        const ImageListKind kind = kindOf(file.type);
        if (!holdsImage(kind))
            continue;
        if (!QFileInfo(file.path).isFile()) {
            problems << cannotReadMessage(file.path);
            continue;
        }
        const QString error = kind == ImageListKind::Image ? addImage(images, file) : addPicture(images, file);
        if (!error.isEmpty())
            problems << cannotReadMessage(file.path, error);
    }
    return problems;
}
