#include "images/ops/LoadViewerImages.h"

#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

QString tagWithRowFile(ViewerImage& image, const QString& fileName)
{
    return image.dicom().add(0x0004, 0x1500, fileName).error;
}

namespace {

// A row read for the viewer: its image tagged with the row's file, or why it cannot be shown; neither for a row
// that opening skips.
struct LoadedRow {
    std::shared_ptr<ViewerImage> image;
    QString problem;
};

std::shared_ptr<ViewerImage> tagged(std::shared_ptr<ViewerImage> image, const ImageListFile& file, QString* error)
{
    if (!image)
        return nullptr;
    *error = tagWithRowFile(*image, file.fileName);
    return error->isEmpty() ? image : nullptr;
}

std::shared_ptr<ViewerImage> readImage(const ImageListFile& file, QString* error)
{
    return tagged(ViewerImage::fromFile(file.path, error), file, error);
}

// Pictures become DICOM images.
std::shared_ptr<ViewerImage> convertPicture(const ImageListFile& file, QString* error)
{
    auto picture = std::make_unique<platform::DicomImage>();
    if (const platform::DicomResult r = picture->importFile(file.path, file.type.toUpper()); !r.ok()) {
        *error = r.error;
        return nullptr;
    }
    return tagged(ViewerImage::fromImage(std::move(picture), error), file, error);
}

LoadedRow loadRow(const ImageListFile& file)
{
    const ImageListKind kind = kindOf(file.type);
    if (!holdsImage(kind))
        return {};
    if (!QFileInfo(file.path).isFile())
        return {nullptr, cannotReadMessage(file.path)};
    QString error;
    auto image = kind == ImageListKind::Image ? readImage(file, &error) : convertPicture(file, &error);
    if (!image)
        return {nullptr, cannotReadMessage(file.path, error)};
    return {std::move(image), {}};
}

// Reading a study's files is mostly waiting for fresh memory and parsing, which a few threads do side by side;
// each row's result keeps its place.
std::vector<LoadedRow> loadRows(const std::vector<ImageListFile>& files)
{
    constexpr size_t kMostThreads = 4;
    constexpr size_t kRowsPerThread = 8;
    std::vector<LoadedRow> loaded(files.size());
    std::atomic<size_t> next {0};
    const auto work = [&] {
        for (size_t row = next++; row < files.size(); row = next++)
            loaded[row] = loadRow(files[row]);
    };
    const size_t helpers = std::min({kMostThreads, files.size() / kRowsPerThread + 1}) - 1;
    // The program's pool keeps its threads a while, so opening one study after another starts none afresh; a
    // helper the pool has no thread for at once is left out.
    QSemaphore finished;
    int started = 0;
    for (size_t i = 0; i < helpers; ++i)
        if (QThreadPool::globalInstance()->tryStart([&] {
                work();
                finished.release();
            }))
            ++started;
    work();
    finished.acquire(started);
    return loaded;
}

}

QStringList LoadViewerImages(ViewerImages& images, const std::vector<ImageListFile>& files)
{
    QStringList problems;
    for (LoadedRow& row : loadRows(files)) {
        if (row.image)
            images.Add(std::move(row.image));
        else if (!row.problem.isEmpty())
            problems << row.problem;
    }
    return problems;
}
