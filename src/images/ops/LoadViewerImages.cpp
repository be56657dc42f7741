#include "images/ops/LoadViewerImages.h"

#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <QFileInfo>

namespace {

// "" when the picture was converted and added, else why not.
QString addPicture(ViewerImages& images, const ImageListFile& file)
{
    auto image = std::make_unique<platform::DicomImage>();
    platform::DicomResult r = image->importFile(file.path, file.type.toUpper());
    if (r.ok())
        r = image->add(0x0004, 0x1500, file.fileName);
    if (!r.ok())
        return r.error;
    QString error;
    auto shown = ViewerImage::fromImage(std::move(image), &error);
    if (!shown)
        return error;
    images.Add(std::move(shown));
    return {};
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
        const QString error = kind == ImageListKind::Image ? images.ReadFile(file.path) : addPicture(images, file);
        if (!error.isEmpty())
            problems << cannotReadMessage(file.path, error);
    }
    return problems;
}
