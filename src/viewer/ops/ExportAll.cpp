#include "viewer/ops/ExportAll.h"

#include "images/ops/ImageLocation.h"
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

// What an export killed while writing left under hidden names: its images and its directory.
QStringList partialFiles(const QString& folder)
{
    static const QRegularExpression image(QStringLiteral("^\\.IMG[0-9]+\\.[0-9a-f]+\\.part$"));
    const QDir dir(folder);
    QStringList files;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        if (platform::DicomDir::isPartialName(name))
            files << dir.filePath(name);
    const QDir images(dir.filePath(kImagesFolder));
    for (const QString& name : images.entryList(QDir::Files | QDir::Hidden).filter(image))
        files << images.filePath(name);
    return files;
}

// "" or why the first file that could not be removed stays; the others are removed all the same.
QString removeFiles(const QStringList& paths)
{
    QString error;
    for (const QString& path : paths)
        if (QFile file(path); !file.remove() && error.isEmpty())
            error = QStringLiteral("Cannot remove %1: %2.").arg(path, file.errorString());
    return error;
}

// Writing an image completes what its header lacks (its UIDs, the character set of its texts) in the image itself,
// and the DICOMDIR's patient record needs a patient's name, which a file from elsewhere may lack.
bool writingCompletes(const platform::DicomImage& image)
{
    if (!image.item(0x0010, 0x0010).exists || !image.item(0x0008, 0x0005).exists)
        return true;
    return image.studyUid().isEmpty() || image.seriesUid().isEmpty() || image.instanceUid().isEmpty();
}

QString joined(const QString& first, const QString& second)
{
    return first.isEmpty() || second.isEmpty() ? first + second : first + QLatin1Char('\n') + second;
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
    QStringList files = partialFiles(folder);
    if (QFileInfo::exists(dir.filePath(kDicomDir)))
        files << dir.filePath(kDicomDir);
    const QDir images(dir.filePath(kImagesFolder));
    for (const QString& name : exportedImages(folder))
        files << images.filePath(name);
    return removeFiles(files);
}

ExportAllResult exportAll(const ViewerImages& images, const QString& folder)
{
    if (images.Count() > kMaxExportImages)
        return {QStringLiteral("One export holds at most %1 images, not %2: nothing was exported.")
                    .arg(kMaxExportImages)
                    .arg(images.Count())};
    const QDir dir(folder);
    if (const QString error = imagelocation::create(dir.filePath(kImagesFolder)); !error.isEmpty())
        return {error + QStringLiteral(". Nothing was exported.")};
    if (const QString error = removeFiles(partialFiles(folder)); !error.isEmpty())
        return {error + QStringLiteral(" Nothing was exported.")};
    // Every file first, then their entries: DCMTK walks all records of a series for each entry it adds, which
    // runs markedly slower when the records lie in memory among what the files' writes left behind. The files go
    // to the disk as one batch, all on it before the directory lists any.
    ExportAllResult result;
    std::vector<std::unique_ptr<platform::DicomImage>> copies;
    std::vector<platform::DicomImageFile> batch;
    for (const auto& image : images) {
        platform::DicomImage* written = &image->dicom();
        // The viewer's image stays as it is: one the writing would complete is written from a copy. A directory's
        // patient record takes the name, which every image carries (empty when unknown).
        if (writingCompletes(*written)) {
            copies.push_back(written->copy());
            written = copies.back().get();
        }
        if (!written->item(0x0010, 0x0010).exists) {
            if (const platform::DicomResult named = written->add(0x0010, 0x0010, QString()); !named.ok()) {
                result.error = named.error;
                break;
            }
        }
        batch.push_back({written, dir.filePath(fileId(int(batch.size()) + 1))});
    }
    const platform::DicomBatchResult written = platform::writeDurably(batch);
    result.error = joined(result.error, written.error);
    // A DICOMDIR that would list nothing of what was asked for is not left behind.
    const QString nothing = QStringLiteral("\nNothing was exported: no DICOMDIR was written in %1.").arg(folder);
    if (written.written == 0 && images.Count() > 0)
        return {result.error + nothing};
    QStringList files;
    while (files.size() < written.written)
        files << fileId(files.size() + 1);
    platform::DicomDir directory;
    QString directoryError = directory.create(folder).error;
    for (int i = 0; directoryError.isEmpty() && i < files.size(); ++i) {
        if (const platform::DicomResult added = directory.add(files[i]); !added.ok()) {
            result.error = added.error;
            break;
        }
        ++result.written;
    }
    QStringList paths;
    for (const QString& id : files)
        paths << dir.filePath(id);
    // The folder holds what its directory lists.
    result.error = joined(result.error, removeFiles(paths.mid(result.written)));
    if (directoryError.isEmpty() && result.written == 0 && images.Count() > 0)
        return {result.error + nothing};
    if (directoryError.isEmpty())
        directoryError = directory.write().error;
    if (!directoryError.isEmpty()) {
        // Images without their directory are no export.
        const QString kept = removeFiles(paths.mid(0, result.written));
        return {joined(result.error, directoryError)
                + (kept.isEmpty()
                          ? QStringLiteral("\nThe images written for it were removed: nothing was exported.")
                          : QStringLiteral("\n%1 The images written for it are in %2 without a DICOMDIR.")
                                .arg(kept, dir.filePath(kImagesFolder)))};
    }
    if (!result.ok())
        result.error += QStringLiteral("\nThe export stopped there: the DICOMDIR lists the %1 images before it.")
                            .arg(result.written);
    return result;
}
