// libFuzzer target over the reading path: a file is parsed, its pixels checked against their description,
// decoded and rendered as the viewer shows it, read as the send reads it (its header for the proposal, then whole
// and checked) and converted as a send converts it for a node that takes only uncompressed images.
// The import's own code takes the same inputs: the folder-scan and file-kind decisions on a name made of the first
// bytes, an AVI file through the Motion JPEG path (our RIFF parser, the frames kept as JPEG fragments, then shown),
// and a picture converted into a DICOM image of a study. Qt's picture readers and GStreamer's demuxers are not ours:
// their broken inputs are the unit tests'.
#include "images/ops/DicomImport.h"
#include "images/ops/PictureImport.h"
#include "platform/DicomCodecs.h"
#include "platform/DicomImage.h"
#include "platform/StoreItemRead.h"
#include "viewer/ops/ViewerImage.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/oflog/oflog.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

void show(const std::shared_ptr<ViewerImage>& image)
{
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

void view(const QString& path)
{
    QString error;
    show(ViewerImage::fromFile(path, &error));
}

void judgeName(const QByteArray& input)
{
    const QString name = QString::fromUtf8(input.left(64));
    isFolderImportName(name);
    folderToImport(name);
    nonDicomSource(name, input.left(16));
}

void importClip(QByteArray input)
{
    QBuffer avi(&input);
    avi.open(QIODevice::ReadOnly);
    auto image = std::make_unique<platform::DicomImage>();
    if (!image->importMotionJpeg(avi).ok())
        return;
    QString error;
    show(ViewerImage::fromImage(std::move(image), &error));
}

void importPicture(const QString& path)
{
    const QString converted = folder().filePath(QStringLiteral("converted"));
    QDir().mkpath(converted);
    OpenStudy study;
    const ImportedFile file = ImportNonDicomFile(path, study, QStringLiteral("Fuzz"), converted);
    show(file.image);
    QDir(converted).removeRecursively();
}

QString write(const QString& name, const QByteArray& input)
{
    const QString path = folder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(input);
    return path;
}

bool isPicture(const QByteArray& input)
{
    return input.startsWith("BM") || input.startsWith("\xFF\xD8\xFF") || input.startsWith("\x89PNG");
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
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    judgeName(input);
    if (input.startsWith("RIFF")) {
        importClip(input);
    } else if (isPicture(input)) {
        if (const QString path = write(QStringLiteral("picture"), input); !path.isEmpty())
            importPicture(path);
    } else if (const QString path = write(QStringLiteral("input.dcm"), input); !path.isEmpty()) {
        view(path);
        convertForSending(path);
    }
    return 0;
}
