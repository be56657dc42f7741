#include "viewer/ops/ExportAll.h"

#include "platform/DicomDir.h"
#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString kImagesFolder = QStringLiteral("IMAGES");
const QString kDicomDir = QStringLiteral("DICOMDIR");

QString fileId(int n)
{
    return kImagesFolder + QStringLiteral("/IMG") + QString::number(n);
}

QStringList exportedImages(const QString& folder)
{
    static const QRegularExpression name(QStringLiteral("^IMG[0-9]+$"));
    return QDir(QDir(folder).filePath(kImagesFolder)).entryList(QDir::Files).filter(name);
}

}

ExportFolder exportFolder(const std::optional<QString>& answer)
{
    if (!answer)
        return {true};
    const QString typed = answer->trimmed();
    if (typed.isEmpty())
        return {false, QStringLiteral("No folder was entered: nothing was exported.")};
    if (!QDir::isAbsolutePath(typed))
        return {false, QStringLiteral("Enter the full path of the folder, not %1: nothing was exported.").arg(typed)};
    const QString folder = QDir::cleanPath(typed);
    if (QDir(folder).isRoot())
        return {false, QStringLiteral("An export needs a folder of its own, not %1: nothing was exported.").arg(folder)};
    return {false, {}, folder};
}

bool holdsExport(const QString& folder)
{
    return QFileInfo::exists(QDir(folder).filePath(kDicomDir)) || !exportedImages(folder).isEmpty();
}

QString removeExport(const QString& folder)
{
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(kDicomDir)) && !QFile::remove(dir.filePath(kDicomDir)))
        return QStringLiteral("Cannot remove %1.").arg(dir.filePath(kDicomDir));
    const QDir images(dir.filePath(kImagesFolder));
    for (const QString& name : exportedImages(folder))
        if (!QFile::remove(images.filePath(name)))
            return QStringLiteral("Cannot remove %1.").arg(images.filePath(name));
    return {};
}

ExportAllResult exportAll(const ViewerImages& images, const QString& folder)
{
    if (images.Count() > kMaxExportImages)
        return {QStringLiteral("One export holds at most %1 images, not %2: nothing was exported.")
                    .arg(kMaxExportImages)
                    .arg(images.Count())};
    const QDir dir(folder);
    if (!QDir().mkpath(dir.filePath(kImagesFolder)))
        return {QStringLiteral("Cannot create the folder %1.").arg(dir.filePath(kImagesFolder))};
    // Every file first, then their entries: DCMTK walks all records of a series for each entry it adds, which
    // runs markedly slower when the records lie in memory among what the files' writes left behind. The files go
    // to the disk as one batch, all on it before the directory lists any.
    ExportAllResult result;
    std::vector<platform::DicomImageFile> batch;
    for (const auto& image : images) {
        // A directory's patient record takes the name, which every image carries (empty when unknown): an image
        // from elsewhere without it would not be listed.
        if (!image->dicom().item(0x0010, 0x0010).exists) {
            if (const platform::DicomResult named = image->dicom().add(0x0010, 0x0010, QString()); !named.ok()) {
                result.error = named.error;
                break;
            }
        }
        batch.push_back({&image->dicom(), dir.filePath(fileId(int(batch.size()) + 1))});
    }
    const platform::DicomBatchResult written = platform::writeDurably(batch);
    if (!written.ok())
        result.error = written.error;
    QStringList files;
    while (files.size() < written.written)
        files << fileId(files.size() + 1);
    platform::DicomDir directory;
    if (const platform::DicomResult created = directory.create(folder); !created.ok())
        return {created.error};
    for (const QString& id : files) {
        if (const platform::DicomResult added = directory.add(id); !added.ok()) {
            result.error = added.error;
            break;
        }
        ++result.written;
    }
    // The folder holds what its directory lists.
    for (int unlisted = result.written; unlisted < files.size(); ++unlisted)
        QFile::remove(dir.filePath(files[unlisted]));
    if (const platform::DicomResult written = directory.write(); !written.ok())
        result.error = result.error.isEmpty() ? written.error : result.error + QLatin1Char('\n') + written.error;
    else if (!result.ok())
        result.error += QStringLiteral("\nThe export stopped there: the DICOMDIR lists the %1 images before it.")
                            .arg(result.written);
    return result;
}
