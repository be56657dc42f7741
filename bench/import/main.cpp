// Folder import against DCMTK doing the same work in the same process: for 200, 1,000 and 5,000 DICOM files of
// mixed syntaxes (explicit and implicit little endian, big endian, JPEG baseline, JPEG lossless, JPEG-LS, RLE;
// 256 x 256 grey 8 and 12 bits and colour; 11 of the 20 kinds compressed), the program's folder import against a
// plain loop over the same files. Both sides read each file's header and data set and decode the first frame of
// compressed pixels into a buffer they drop at once; neither decodes uncompressed pixels, which are the frame as
// they lie, nor converts any for display. The import also checks the pixels against the attributes and makes each
// file a viewer image and a row; the loop is DcmFileFormat::loadFile and DcmPixelData::getUncompressedFrame.
// Rounds alternate, so a busy machine slows both alike; each line gives files per second (medians), the median and
// worst ratio (DCMTK's time over the import's) of the rounds and the peak memory so far.
// The import is timed twice: keeping the images in a viewer collection as the program keeps them (with the heap
// they take: each keeps its file's content, in memory the loop never touches, whose first touch the system pays),
// and dropping each image as the loop drops its file, which is the same work on both sides.
#include "BenchStats.h"
#include "images/ops/DicomImport.h"
#include "platform/DicomCodecs.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmjpeg/djrplol.h>
#include <dcmtk/dcmjpls/djencode.h>
#include <dcmtk/oflog/oflog.h>
#include <vector>
#ifdef TALVINOREX_JEMALLOC
#include <jemalloc/jemalloc.h>
#else
#include <malloc.h>
#endif

namespace {

constexpr int kSide = 256;

struct Kind {
    const char* name;
    bool colour;
    int bits;
};

const Kind kKinds[] = {{"grey8", false, 8}, {"grey12", false, 12}, {"rgb", true, 8}};

// The SOP Instance UIDs of the pool's files: this root, the pool's number of the file, and eight zeros that each
// file of a folder replaces by its own number, so the viewer keeps every image (one per SOP Instance UID).
const QByteArray kUidRoot = QByteArrayLiteral(SITE_INSTANCE_UID_ROOT ".77.");

QByteArray poolUid(int seed)
{
    return kUidRoot + QByteArray::number(seed).rightJustified(2, '0') + ".00000000";
}

// The file with its number in its SOP Instance UID, in the file meta information and the data set alike.
QByteArray numbered(QByteArray file, int number)
{
    const QByteArray digits = QByteArray::number(number).rightJustified(8, '0');
    for (qsizetype at = file.indexOf(kUidRoot); at >= 0; at = file.indexOf(kUidRoot, at + 1))
        file.replace(at + kUidRoot.size() + 3, digits.size(), digits);
    return file;
}

const E_TransferSyntax kSyntaxes[] = {EXS_LittleEndianExplicit, EXS_LittleEndianImplicit, EXS_BigEndianExplicit,
    EXS_JPEGProcess1, EXS_JPEGProcess14SV1, EXS_JPEGLSLossless, EXS_RLELossless};

std::unique_ptr<DcmFileFormat> image(const Kind& kind, int seed)
{
    auto file = std::make_unique<DcmFileFormat>();
    DcmDataset* ds = file->getDataset();
    ds->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds->putAndInsertString(DCM_SOPInstanceUID, poolUid(seed).constData());
    ds->putAndInsertString(DCM_PatientName, "BENCH^IMPORT");
    ds->putAndInsertUint16(DCM_Rows, kSide);
    ds->putAndInsertUint16(DCM_Columns, kSide);
    ds->putAndInsertUint16(DCM_SamplesPerPixel, kind.colour ? 3 : 1);
    ds->putAndInsertString(DCM_PhotometricInterpretation, kind.colour ? "RGB" : "MONOCHROME2");
    if (kind.colour)
        ds->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    const bool bytes = kind.bits == 8;
    ds->putAndInsertUint16(DCM_BitsAllocated, bytes ? 8 : 16);
    ds->putAndInsertUint16(DCM_BitsStored, Uint16(kind.bits));
    ds->putAndInsertUint16(DCM_HighBit, Uint16(kind.bits - 1));
    ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
    const size_t samples = size_t(kSide) * kSide * (kind.colour ? 3 : 1);
    if (bytes) {
        std::vector<Uint8> px(samples);
        for (size_t i = 0; i < samples; ++i)
            px[i] = Uint8((i % kSide) + (i / kSide) / 2 + size_t(seed) * 13);
        ds->putAndInsertUint8Array(DCM_PixelData, px.data(), samples);
    } else {
        std::vector<Uint16> px(samples);
        for (size_t i = 0; i < samples; ++i)
            px[i] = Uint16(((i % kSide) * 11 + (i / kSide) * 5 + size_t(seed) * 97) % 4096);
        ds->putAndInsertUint16Array(DCM_PixelData, px.data(), samples);
    }
    return file;
}

struct Pool {
    std::vector<QByteArray> files;
    int compressed = 0;
};

// One file of each kind in each syntax that can hold it.
Pool pool(const QString& scratch)
{
    Pool made;
    int seed = 0;
    for (const Kind& kind : kKinds) {
        for (E_TransferSyntax syntax : kSyntaxes) {
            if (syntax == EXS_JPEGProcess1 && kind.bits != 8)
                continue;
            auto file = image(kind, ++seed);
            const DJ_RPLossless lossless(6, 0);
            const DcmRepresentationParameter* parameter = syntax == EXS_JPEGProcess14SV1 ? &lossless : nullptr;
            if (file->getDataset()->chooseRepresentation(syntax, parameter).bad()
                || !file->getDataset()->canWriteXfer(syntax))
                continue;
            if (file->saveFile(QFile::encodeName(scratch).constData(), syntax).bad())
                continue;
            QFile written(scratch);
            written.open(QIODevice::ReadOnly);
            made.files.push_back(written.readAll());
            made.compressed += DcmXfer(syntax).isEncapsulated();
        }
    }
    return made;
}

void fill(const QString& folder, const std::vector<QByteArray>& files, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile out(QDir(folder).filePath(QStringLiteral("img%1.dcm").arg(i, 5, 10, QLatin1Char('0'))));
        out.open(QIODevice::WriteOnly);
        out.write(numbered(files[size_t(i) % files.size()], i));
    }
}

// Bytes the allocator has handed out and not taken back: jemalloc counts them once its statistics are refreshed.
long heapKilobytes()
{
#ifdef TALVINOREX_JEMALLOC
    uint64_t epoch = 1;
    size_t size = sizeof epoch;
    mallctl("epoch", &epoch, &size, &epoch, size);
    size_t allocated = 0;
    size = sizeof allocated;
    mallctl("stats.allocated", &allocated, &size, nullptr, 0);
    return long(allocated / 1024);
#else
    return long(mallinfo2().uordblks / 1024);
#endif
}

// The program's folder import; the images stay in the collection until it is dropped.
double importFolder(const QString& folder, int expected, bool keep, long* heldKb)
{
    ViewerImages images;
    std::vector<ImageListRow> rows;
    QStringList progress;
    FolderImportSteps steps;
    steps.progress = [&progress](const QString& line) { progress << line; };
    steps.imported = [&](ImportedFile file) {
        rows.push_back(file.row);
        if (keep)
            images.Add(std::move(file.image));
    };
    steps.carryOn = [] { return true; };
    const long before = heapKilobytes();
    QElapsedTimer timer;
    timer.start();
    const FolderImportResult result = ImportFolder(folder, steps);
    const double seconds = timer.nsecsElapsed() / 1e9;
    *heldKb = heapKilobytes() - before;
    if (result.imported != expected || images.Count() != (keep ? expected : 0))
        std::fprintf(stderr, "import: %d of %d (%s)\n", result.imported, expected, qPrintable(result.error));
    return seconds;
}

// The file's first frame decoded, for compressed pixels; uncompressed ones are that frame as read.
bool firstFrameDecodes(DcmFileFormat& file)
{
    DcmDataset& data = *file.getDataset();
    DcmElement* element = nullptr;
    if (data.findAndGetElement(DCM_PixelData, element).bad() || !element)
        return false;
    if (!DcmXfer(data.getOriginalXfer()).isEncapsulated())
        return true;
    auto* pixels = static_cast<DcmPixelData*>(element);
    Uint32 frameBytes = 0;
    if (pixels->getUncompressedFrameSize(&data, frameBytes).bad())
        return false;
    std::vector<Uint8> frame(size_t(frameBytes) + (frameBytes & 1));
    Uint32 startFragment = 0;
    OFString colourModel;
    return pixels
        ->getUncompressedFrame(&data, 0, startFragment, frame.data(), Uint32(frame.size()), colourModel, nullptr)
        .good();
}

double plainLoop(const QString& folder, int expected)
{
    QElapsedTimer timer;
    timer.start();
    int decoded = 0;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        DcmFileFormat file;
        if (file.loadFile(QFile::encodeName(QDir(folder).filePath(name)).constData()).good())
            decoded += firstFrameDecodes(file);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (decoded != expected)
        std::fprintf(stderr, "DCMTK: %d of %d\n", decoded, expected);
    return seconds;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    OFLog::configure(OFLogger::WARN_LOG_LEVEL);
    platform::registerDicomCodecs();
    DJLSEncoderRegistration::registerCodecs();
    DcmRLEEncoderRegistration::registerCodecs();
    QTemporaryDir dir;
    const Pool made = pool(dir.filePath("scratch.dcm"));
    const std::vector<QByteArray>& files = made.files;
    std::printf("folder import against loadFile + the first frame of compressed pixels decoded; %zu kinds of file (3 "
                "pictures 256 x 256 in up to 7 syntaxes, %d compressed)\n",
        files.size(), made.compressed);
    for (const auto& [count, rounds] : std::vector<std::pair<int, int>> {{200, 9}, {1000, 5}, {5000, 3}}) {
        const QString folder = dir.filePath(QStringLiteral("f%1").arg(count));
        fill(folder, files, count);
        plainLoop(folder, count); // both read the files from the cache
        std::vector<double> kept, dropped, plain, keptRatios, droppedRatios;
        long heldKb = 0, droppedKb = 0;
        for (int round = 0; round < rounds; ++round) {
            kept.push_back(importFolder(folder, count, true, &heldKb));
            plain.push_back(plainLoop(folder, count));
            dropped.push_back(importFolder(folder, count, false, &droppedKb));
            keptRatios.push_back(plain.back() / kept.back());
            droppedRatios.push_back(plain.back() / dropped.back());
        }
        std::printf("%5d files: DCMTK %5.0f files/s; import keeping the images %5.0f files/s, ratio median %.2f worst "
                    "%.2f, images %ld MB (%ld KB a file); import dropping them %5.0f files/s, ratio median %.2f "
                    "worst %.2f; peak %ld MB\n",
            count, count / median(plain), count / median(kept), median(keptRatios),
            *std::min_element(keptRatios.begin(), keptRatios.end()), heldKb / 1024, heldKb / count,
            count / median(dropped), median(droppedRatios),
            *std::min_element(droppedRatios.begin(), droppedRatios.end()), peakKilobytes() / 1024);
        std::fflush(stdout);
        QDir(folder).removeRecursively();
    }
    return 0;
}
