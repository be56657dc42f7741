// libFuzzer target over the reading path: a file is parsed, its pixels checked against their description,
// decoded and rendered as the viewer shows it, read as the send reads it (its header for the proposal, then whole
// and checked) and converted as a send converts it for a node that takes only uncompressed images.
#include "platform/DicomCodecs.h"
#include "platform/StoreItemRead.h"
#include "viewer/ops/ViewerImage.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/oflog/oflog.h>

#include <QDir>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

namespace {

QString inputPath()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("input.dcm"));
    return path;
}

void view(const QString& path)
{
    QString error;
    const std::shared_ptr<ViewerImage> image = ViewerImage::fromFile(path, &error);
    if (!image)
        return;
    // Whole and stretched into a small cell, on the first and the last frame.
    for (const int frame : {0, image->frameCount() - 1}) {
        image->display.Frame = frame;
        image->display.StretchToFit = false;
        image->render(QSize(image->width(), image->height()).boundedTo(QSize(512, 512)));
        image->display.StretchToFit = true;
        image->render(QSize(48, 32));
    }
}

void convertForSending(const QString& path)
{
    const platform::StoreItem item = platform::StoreItem::file(path);
    platform::StoreItemResult result;
    if (!platform::storeitems::scan(item, result).readable)
        return;
    const std::optional<platform::storeitems::Ready> ready = platform::storeitems::prepare(item, result);
    if (!ready)
        return;
    DcmDataset& dataset = *ready->dataset;
    if (dataset.chooseRepresentation(EXS_LittleEndianExplicit, nullptr).good())
        dataset.canWriteXfer(EXS_LittleEndianExplicit, ready->own.syntax);
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
    platform::registerDicomCodecs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = inputPath();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    view(path);
    convertForSending(path);
    return 0;
}
