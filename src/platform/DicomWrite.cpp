/*
 * Writes a DicomImage to disk as a DICOM file in a requested transfer syntax, always first under a
 * partial name beside the target and then renamed into place. writePartial checks the syntax,
 * quality, folder and SOP Class UID, then takes one of three paths. It saves the dataset as it is
 * when there are no pixels or they already exist in that syntax. It encodes plain 8-bit pixels
 * straight to JPEG with libjpeg-turbo for EXS_JPEGProcess2_4. Otherwise it lets DCMTK's codecs
 * re-code a copy. savePartial keeps group 0004 out of every file it writes. writeDurably writes a
 * batch of partial files, flushes them, renames them in order and flushes their folders, so each
 * name reported written has its data on the disk.
 */
#include "platform/DicomCodecs.h"
#include "platform/DicomImage.h"
#include "platform/DicomPixels.h"
#include "platform/DurableFiles.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcerror.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmjpeg/djrploss.h>

#include <turbojpeg.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

namespace {

QString conditionText(const OFCondition& status)
{
    return QString::fromLatin1(status.text());
}

// Gives the uncompressed pixels only when they are 8 bits allocated and stored and unsigned, and
// are either single-sample MONOCHROME2 or interleaved RGB. In every other case it gives nothing,
// and the caller falls back to DCMTK's re-coding.
std::optional<dicom::PlainPixels> plainPixels(DcmDataset& data)
{
    DcmElement* element = nullptr;
    if (data.findAndGetElement(DCM_PixelData, element).bad() || !element)
        return std::nullopt;
    auto* pixelData = static_cast<DcmPixelData*>(element);
    // Only an uncompressed little-endian representation gives bytes the JPEG encoder can read as
    // they are.
    if (!pixelData->hasRepresentation(EXS_LittleEndianExplicit))
        return std::nullopt;
    Uint16 rows = 0, columns = 0, allocated = 0, stored = 0, samples = 0, planar = 0, signedness = 0;
    OFString photometric;
    data.findAndGetUint16(DCM_Rows, rows);
    data.findAndGetUint16(DCM_Columns, columns);
    data.findAndGetUint16(DCM_BitsAllocated, allocated);
    data.findAndGetUint16(DCM_BitsStored, stored);
    data.findAndGetUint16(DCM_SamplesPerPixel, samples);
    data.findAndGetUint16(DCM_PlanarConfiguration, planar);
    data.findAndGetUint16(DCM_PixelRepresentation, signedness);
    data.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    Sint32 frames = 1;
    // A missing NumberOfFrames, or one below 1, counts as a single frame.
    if (data.findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        frames = 1;
    const bool grey = samples == 1 && photometric == "MONOCHROME2";
    const bool rgb = samples == 3 && photometric == "RGB" && planar == 0;
    if (allocated != 8 || stored != 8 || signedness != 0 || !(grey || rgb) || rows == 0 || columns == 0)
        return std::nullopt;
    Uint8* bytes = nullptr;
    if (pixelData->getUint8Array(bytes).bad() || !bytes)
        return std::nullopt;
    // The element must hold every frame, for example 512 rows × 512 columns × 3 samples × 2 frames
    // = 1,572,864 bytes; a shorter element is refused so the encoder never reads past its end.
    const unsigned long needed =
        static_cast<unsigned long>(rows) * columns * samples * static_cast<unsigned long>(frames);
    if (pixelData->getLength() < needed)
        return std::nullopt;
    return dicom::PlainPixels {bytes, columns, rows, int(frames), grey};
}

// Every attribute but the pixels: the target of a re-coded copy.
std::unique_ptr<DcmFileFormat> copyWithoutPixels(DcmDataset& data)
{
    auto copy = std::make_unique<DcmFileFormat>();
    DcmDataset* target = copy->getDataset();
    // Only top-level dataset elements are cloned, so the source image is left untouched; the meta
    // header is made anew when savePartial saves with EWM_createNewMeta.
    for (unsigned long i = 0; i < data.card(); ++i) {
        DcmElement* element = data.getElement(i);
        if (element->getTag() == DCM_PixelData)
            continue;
        target->insert(static_cast<DcmElement*>(element->clone()), OFTrue);
    }
    return copy;
}

// Every attribute but the pixels, re-coded as JPEG.
std::unique_ptr<DcmFileFormat> encodeJpeg(
    DcmDataset& data, const dicom::PlainPixels& pixels, int quality, QString* error)
{
    double ratio = 0;
    // The pixels are encoded before anything is copied, so an encoding failure costs no copy of
    // the dataset.
    std::unique_ptr<DcmPixelData> pixelData = dicom::jpegPixelData(pixels, quality, &ratio, error);
    if (!pixelData)
        return nullptr;
    std::unique_ptr<DcmFileFormat> copy = copyWithoutPixels(data);
    DcmDataset* target = copy->getDataset();
    // The photometric and lossy-compression attributes are rewritten on the copy so they describe
    // the new pixels; if this fails, pixelData is still owned here and is freed.
    const OFCondition status = dicom::describeJpeg(*target, pixels.grey, ratio);
    if (status.bad()) {
        *error = QStringLiteral("Cannot describe the JPEG pixels: %1").arg(conditionText(status));
        return nullptr;
    }
    // release hands the pixel element to the dataset, which owns it from here on.
    target->insert(pixelData.release(), OFTrue);
    return copy;
}

// The image's pixels in another transfer syntax through DCMTK's codecs, on a copy so the image keeps its own.
std::unique_ptr<DcmFileFormat> recode(DcmFileFormat& file, E_TransferSyntax syntax, int quality, QString* error)
{
    registerDicomCodecs();
    auto copy = std::make_unique<DcmFileFormat>(file);
    const DJ_RPLossy lossy(quality);
    const DcmXfer xfer(syntax);
    // Only the two JPEG lossy syntaxes take the quality parameters; every other syntax is chosen
    // with no parameters.
    const bool isLossy = syntax == EXS_JPEGProcess1 || syntax == EXS_JPEGProcess2_4;
    const OFCondition status = copy->getDataset()->chooseRepresentation(syntax, isLossy ? &lossy : nullptr);
    // A good status is not enough on its own; the dataset must also report that it can be written
    // in the syntax.
    if (status.bad() || !copy->getDataset()->canWriteXfer(syntax)) {
        *error = QStringLiteral("Cannot write the pixels as %1: %2")
                     .arg(QString::fromLatin1(xfer.getXferName()), conditionText(status));
        return nullptr;
    }
    return copy;
}

// Directory record attributes (group 0004) belong in a DICOMDIR, never in an image's file: the Referenced File ID
// that links a viewer image to its list row is held out of the file while it is written, and kept in the image.
class DirectoryAttributesHeldOut {
public:
    // Walks from the last element to the first, so removing index i never shifts an index still to
    // be visited; with 5 elements, i runs 4, 3, 2, 1, 0.
    explicit DirectoryAttributesHeldOut(DcmDataset& data) : m_data(data)
    {
        for (unsigned long i = data.card(); i-- > 0;)
            if (data.getElement(i)->getGTag() == 0x0004)
                m_held.push_back(data.remove(i));
    }
    // Puts every held element back, replacing any element with the same tag, so the image ends up
    // with its 0004 attributes again whether or not the save succeeded.
    ~DirectoryAttributesHeldOut()
    {
        for (DcmElement* element : m_held)
            m_data.insert(element, OFTrue);
    }
    // Copying is deleted because two copies would both re-insert the same element pointers.
    DirectoryAttributesHeldOut(const DirectoryAttributesHeldOut&) = delete;
    DirectoryAttributesHeldOut& operator=(const DirectoryAttributesHeldOut&) = delete;

private:
    DcmDataset& m_data;
    std::vector<DcmElement*> m_held;
};

// The complete file under a hidden name beside path, in the same folder so the rename cannot cross file systems; a
// crash leaves only that name behind.
DicomResult savePartial(DcmFileFormat& file, const QString& path, E_TransferSyntax syntax, QString* partial)
{
    // heldOut lives until the function returns, so the attributes are back in the dataset after
    // saveFile on every path.
    const DirectoryAttributesHeldOut heldOut(*file.getDataset());
    const QString temporary = partialNameFor(path);
    // errno is cleared so a value left by an earlier call cannot be taken as the reason for this
    // write.
    errno = 0;
    const OFCondition status = file.saveFile(OFFilename(QFile::encodeName(temporary).constData()), syntax,
        EET_ExplicitLength, EGL_recalcGL, EPD_noChange, 0, 0, EWM_createNewMeta);
    // A write the system cut short (a full disk) reaches the toolkit as a stream "suspension"; the system's own
    // words say what happened.
    const int systemError = errno;
    if (status.bad()) {
        // A failed write leaves no partial file behind.
        QFile::remove(temporary);
        const QString reason = status == EC_StreamNotifyClient && systemError != 0
            ? QString::fromLocal8Bit(std::strerror(systemError))
            : conditionText(status);
        return DicomResult::failure(QStringLiteral("Cannot write %1: %2").arg(path, reason));
    }
    *partial = temporary;
    return {};
}

}

namespace dicom {

// Encodes each frame with libjpeg-turbo into an encapsulated pixel sequence whose first item is
// the offset table, and reports the compression ratio. On any failure it sets error and returns
// nothing.
std::unique_ptr<DcmPixelData> jpegPixelData(const PlainPixels& pixels, int quality, double* ratio, QString* error)
{
    tjhandle encoder = tjInitCompress();
    if (!encoder) {
        *error = QStringLiteral("Cannot start the JPEG encoder");
        return nullptr;
    }
    auto sequence = std::make_unique<DcmPixelSequence>(DcmTag(DCM_PixelData, EVR_OB));
    sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB)));
    DcmOffsetList offsets;
    const int samples = pixels.grey ? 1 : 3;
    // Without an explicit row stride, rows are taken as packed: 640 RGB pixels give 1920 bytes.
    const size_t rowBytes = pixels.rowBytes > 0 ? size_t(pixels.rowBytes) : size_t(pixels.width) * samples;
    const size_t frameBytes = rowBytes * pixels.height;
    unsigned long compressedTotal = 0;
    for (int frame = 0; frame < pixels.frames; ++frame) {
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        // RGB is subsampled 4:2:2 to match the YBR_FULL_422 that describeJpeg records. Quality is
        // clamped to 1..100, so the 0 that writePartial accepts is encoded as 1.
        const int failed = tjCompress2(encoder, pixels.bytes + frameBytes * frame, pixels.width, int(rowBytes),
            pixels.height, pixels.grey ? TJPF_GRAY : TJPF_RGB, &jpeg, &size, pixels.grey ? TJSAMP_GRAY : TJSAMP_422,
            std::clamp(quality, 1, 100), 0);
        if (failed) {
            *error = QStringLiteral("JPEG encoding failed: %1").arg(QString::fromLatin1(tjGetErrorStr2(encoder)));
            tjFree(jpeg);
            tjDestroy(encoder);
            return nullptr;
        }
        const OFCondition stored = sequence->storeCompressedFrame(offsets, jpeg, Uint32(size), 0);
        tjFree(jpeg);
        if (stored.bad()) {
            *error = QStringLiteral("Cannot store a JPEG frame: %1").arg(conditionText(stored));
            tjDestroy(encoder);
            return nullptr;
        }
        compressedTotal += size;
    }
    tjDestroy(encoder);
    // The offset table is left empty for a single frame and filled only when there are several
    // frames.
    if (pixels.frames > 1) {
        DcmPixelItem* table = nullptr;
        sequence->getItem(table, 0);
        table->createOffsetTable(offsets);
    }
    *ratio =
        double(size_t(pixels.width) * samples * pixels.height) * pixels.frames / double(std::max(compressedTotal, 1ul));
    auto pixelData = std::make_unique<DcmPixelData>(DcmTag(DCM_PixelData, EVR_OB));
    const DJ_RPLossy parameters(quality);
    // The pixel element takes the sequence as its original JPEGProcess2_4 representation, along
    // with the quality used.
    pixelData->putOriginalRepresentation(EXS_JPEGProcess2_4, &parameters, sequence.release());
    return pixelData;
}

// Stops at the first attribute that cannot be set and returns that status. "01" marks lossy
// compression, and the ratio is written with two decimals, for example "9.87".
OFCondition describeJpeg(DcmItem& data, bool grey, double ratio)
{
    OFCondition status = data.putAndInsertString(DCM_PhotometricInterpretation, grey ? "MONOCHROME2" : "YBR_FULL_422");
    if (status.good())
        status = data.putAndInsertString(DCM_LossyImageCompression, "01");
    if (status.good())
        status = data.putAndInsertString(
            DCM_LossyImageCompressionRatio, QString::number(ratio, 'f', 2).toLatin1().constData());
    if (status.good())
        status = data.putAndInsertString(DCM_LossyImageCompressionMethod, "ISO_10918_1");
    return status;
}

}

// The rename happens only after a whole partial file exists. If the rename fails, the partial file
// is removed, so no half-named file stays.
DicomResult DicomImage::write(const QString& path, const QString& transferSyntax, int quality)
{
    QString partial;
    if (const DicomResult written = writePartial(path, transferSyntax, quality, &partial); !written.ok())
        return written;
    if (const QString error = renameDurably(partial, path); !error.isEmpty()) {
        QFile::remove(partial);
        return DicomResult::failure(error);
    }
    return {};
}

// The checks run before completeHeader, so an image that cannot be written is not changed.
DicomResult DicomImage::writePartial(
    const QString& path, const QString& transferSyntax, int quality, QString* partial)
{
    // The syntax comes from its UID text; a text DCMTK does not know gives EXS_Unknown.
    const DcmXfer xfer(transferSyntax.toLatin1().constData());
    const E_TransferSyntax syntax = xfer.getXfer();
    if (syntax == EXS_Unknown)
        return DicomResult::failure(QStringLiteral("Unknown transfer syntax: %1").arg(transferSyntax));
    if (quality < 0 || quality > 100)
        return DicomResult::failure(QStringLiteral("The JPEG quality must lie between 0 and 100, not %1").arg(quality));
    const QFileInfo info(path);
    if (info.fileName().isEmpty() || !info.dir().exists())
        return DicomResult::failure(QStringLiteral("Folder not found for %1").arg(path));
    DcmDataset& data = *m_file->getDataset();
    OFString sopClass;
    if (data.findAndGetOFString(DCM_SOPClassUID, sopClass).bad() || sopClass.empty())
        return DicomResult::failure(QStringLiteral("The image has no SOP Class UID: %1 not written").arg(path));
    completeHeader();

    DcmElement* pixels = nullptr;
    const bool hasPixels = data.findAndGetElement(DCM_PixelData, pixels).good() && pixels;
    // With no pixels, or with pixels already in the wanted syntax, the dataset is saved as it is
    // and nothing is re-coded.
    if (!hasPixels || static_cast<DcmPixelData*>(pixels)->hasRepresentation(syntax))
        return savePartial(*m_file, path, syntax, partial);

    QString error;
    std::unique_ptr<DcmFileFormat> coded;
    // The direct JPEG path is taken only for EXS_JPEGProcess2_4 with plain 8-bit pixels; JPEG from
    // any other pixels goes through DCMTK.
    const std::optional<dicom::PlainPixels> plain = syntax == EXS_JPEGProcess2_4 ? plainPixels(data) : std::nullopt;
    coded = plain ? encodeJpeg(data, *plain, quality, &error) : recode(*m_file, syntax, quality, &error);
    if (!coded)
        return DicomResult::failure(QStringLiteral("%1 not written: %2").arg(path, error));
    return savePartial(*coded, path, syntax, partial);
}

// Returns how many leading files got their names, plus the first error. For example, if the third
// of five writes fails, two partial files are flushed and renamed, and the result is 2 with that
// write's error.
DicomBatchResult writeDurably(const std::vector<DicomImageFile>& files)
{
    // Each file's data starts for the disk as soon as it is written, while the next is being written.
    DicomResult written;
    QStringList partials;
    for (const DicomImageFile& file : files) {
        QString partial;
        written = file.image->writePartial(file.path, file.transferSyntax, file.quality, &partial);
        // The first failed write stops the batch, and its error is kept in written for the result.
        if (!written.ok())
            break;
        startFlush(partial);
        partials << partial;
    }
    // A file takes its name only once its data is on the disk; the first that fails stops the batch there.
    QString error;
    int flushed = 0;
    // flushed ends at the first file whose flush failed, so only the files before it are renamed.
    for (; flushed < partials.size(); ++flushed)
        if (error = flushFile(partials[flushed]); !error.isEmpty())
            break;
    int named = 0;
    for (; named < flushed; ++named) {
        if (const QString renameError = renameFlushed(partials[named], files[size_t(named)].path);
            !renameError.isEmpty()) {
            error = renameError;
            break;
        }
    }
    // Every partial file not renamed, whether unflushed, failed or left after a rename error, is
    // removed.
    for (int i = named; i < partials.size(); ++i)
        QFile::remove(partials[i]);
    // Each folder is flushed once, however many files it received.
    QStringList folders;
    for (int i = 0; i < named; ++i)
        if (const QString folder = QFileInfo(files[size_t(i)].path).path(); !folders.contains(folder))
            folders << folder;
    for (const QString& folder : folders) {
        if (const QString folderError = flushFolder(folder); !folderError.isEmpty()) {
            // Names that might not survive a power cut are not reported written.
            for (int i = 0; i < named; ++i)
                QFile::remove(files[size_t(i)].path);
            return {0, folderError};
        }
    }
    return {named, error.isEmpty() ? written.error : error};
}

}
