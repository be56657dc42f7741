/*
 * Implements DicomImage on the DCMTK file object it owns: reading a PS3.10 file from content held
 * in memory, turning Qt pictures into 8-bit Secondary Capture pixels, and checking compressed
 * pixels before they are decoded for display. importFile ends in importImage, and both importImage
 * and importImageAsJpeg end in setPicture, which replaces every pixel attribute and fills in what
 * a Secondary Capture image lacks. read() builds a fresh file object and moves it into m_file only
 * after every check passes, so a failed read leaves the image as it was. checkFirstFrame relies on
 * checkPixels having passed first, since its RLE check reads the attributes without testing them.
 */
#include "platform/DicomImage.h"

#include "platform/DicomCodecs.h"
#include "platform/DicomPixels.h"
#include "platform/DicomToolkit.h"
#include "platform/DicomValues.h"
#include "platform/HeldFile.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QUuid>

#include <cstring>
#include <vector>

namespace platform {

// The 16 RFC 4122 bytes are taken as one big-endian 128-bit number and written in decimal, at most
// 39 digits, so the UID stays well under the 64 characters a UID may have.
QString newUid()
{
    const QByteArray bytes = QUuid::createUuid().toRfc4122();
    unsigned __int128 value = 0;
    for (char byte : bytes)
        value = (value << 8) | static_cast<unsigned char>(byte);
    // A version 4 UUID is never 0, so the number has no leading zero.
    QString digits;
    // Digits come out least significant first and are prepended: 123 gives '3', then '2', then
    // '1', read as "123"; do-while yields at least one digit.
    do {
        digits.prepend(QLatin1Char(char('0' + int(value % 10))));
        value /= 10;
    } while (value != 0);
    return QStringLiteral("2.25.") + digits;
}

namespace {

DcmDataset& dataset(DcmFileFormat& file)
{
    return *file.getDataset();
}

// An absent attribute and one that cannot be read both give an empty text, so callers cannot tell
// them apart; several values come joined by "\". The bytes are taken as UTF-8, which read()
// arranges through handleTextsAsUtf8.
QString text(DcmFileFormat& file, const DcmTagKey& key)
{
    OFString value;
    if (dataset(file).findAndGetOFStringArray(key, value).bad())
        return {};
    return QString::fromUtf8(value.c_str(), int(value.size()));
}

// A value of padding spaces only counts as missing, so completeHeader and setPicture fill it in.
bool isMissing(DcmFileFormat& file, const DcmTagKey& key)
{
    return text(file, key).trimmed().isEmpty();
}

// An empty result means the picture is accepted. The 0xFFFF bound exists because setPicture stores
// Rows and Columns as 16-bit values: a 70000-pixel width would otherwise be cut short.
QString refusedPicture(const QImage& image)
{
    if (image.isNull())
        return QStringLiteral("The picture is empty");
    if (image.width() > 0xFFFF || image.height() > 0xFFFF)
        return QStringLiteral("The picture is too large: %1 x %2").arg(image.width()).arg(image.height());
    return {};
}

// An indexed picture counts as grey only when its palette is all grey; every other format goes to
// RGB.
bool isGreyPicture(const QImage& image)
{
    return image.format() == QImage::Format_Grayscale8
        || (image.format() == QImage::Format_Indexed8 && image.isGrayscale());
}

}

DicomImage::DicomImage() : m_file(std::make_unique<DcmFileFormat>()) {}

DicomImage::~DicomImage() = default;

std::unique_ptr<DicomImage> DicomImage::copy() const
{
    auto copied = std::make_unique<DicomImage>();
    *copied->m_file = *m_file;
    return copied;
}

DicomResult DicomImage::add(quint16 group, quint16 element, const QVariant& value)
{
    return dicomvalues::add(dataset(*m_file), group, element, value);
}

DicomResult DicomImage::add(quint16 group, quint16 element, const QList<DicomDataSet>& items)
{
    return dicomvalues::add(dataset(*m_file), group, element, items);
}

DicomAttribute DicomImage::item(quint16 group, quint16 element) const
{
    return dicomvalues::read(*m_file->getDataset(), group, element);
}

QList<DicomAttribute> DicomImage::attributes() const
{
    return dicomvalues::readAll(*m_file->getDataset());
}

// The reference stays valid only while the image lives and until a successful read() replaces
// m_file.
DcmFileFormat& toolkitFile(DicomImage& image)
{
    return *image.m_file;
}

const DcmFileFormat& toolkitFile(const DicomImage& image)
{
    return *image.m_file;
}

QString DicomImage::studyUid() const { return text(*m_file, DCM_StudyInstanceUID); }
QString DicomImage::seriesUid() const { return text(*m_file, DCM_SeriesInstanceUID); }
QString DicomImage::instanceUid() const { return text(*m_file, DCM_SOPInstanceUID); }
QString DicomImage::patientName() const { return text(*m_file, DCM_PatientName); }
QString DicomImage::description() const { return text(*m_file, DCM_StudyDescription); }

DicomResult DicomImage::setStudyUid(const QString& uid) { return add(0x0020, 0x000D, uid); }
DicomResult DicomImage::setSeriesUid(const QString& uid) { return add(0x0020, 0x000E, uid); }
DicomResult DicomImage::setInstanceUid(const QString& uid) { return add(0x0008, 0x0018, uid); }
DicomResult DicomImage::setPatientName(const QString& name) { return add(0x0010, 0x0010, name); }
DicomResult DicomImage::setDescription(const QString& description) { return add(0x0008, 0x1030, description); }

DicomResult DicomImage::importFile(const QString& path, const QString& format)
{
    if (!QFileInfo(path).isFile())
        return DicomResult::failure(QStringLiteral("File not found: %1").arg(path));
    // An explicit format wins over the extension, in any letter case: "scan.Jpe" with no format
    // gives "JPE", read as JPEG.
    const QString kind = (format.isEmpty() ? QFileInfo(path).suffix() : format).toUpper();
    QByteArray readerFormat;
    if (kind == QLatin1String("BMP") || kind == QLatin1String("DIB"))
        readerFormat = "bmp";
    else if (kind == QLatin1String("JPG") || kind == QLatin1String("JPEG") || kind == QLatin1String("JPE"))
        readerFormat = "jpeg";
    else if (kind == QLatin1String("PNG"))
        readerFormat = "png";
    else
        return DicomResult::failure(QStringLiteral("Unsupported picture format \"%1\": %2").arg(kind, path));

    QImageReader reader(path, readerFormat);
    // Applies the orientation a JPEG declares, so a picture taken sideways is stored upright.
    reader.setAutoTransform(true);
    // Qt refuses larger pictures itself, with only a warning on the console: the reason is given here.
    const QSize size = reader.size();
    const qint64 limitMb = QImageReader::allocationLimit();
    // The limit is in megabytes and each pixel is reckoned at 4 bytes: with 256 MB (268435456
    // bytes), 10000 x 7000 x 4 = 280000000 is refused. A limit of 0 or an unknown size leaves the
    // decision to read().
    if (limitMb > 0 && size.isValid() && qint64(size.width()) * size.height() * 4 > (limitMb << 20))
        return DicomResult::failure(QStringLiteral("The picture %1 is too large: %2 x %3 pixels take more than the "
                                                   "%4 MB a picture may take.")
                                        .arg(path)
                                        .arg(size.width())
                                        .arg(size.height())
                                        .arg(limitMb));
    const QImage picture = reader.read();
    if (picture.isNull())
        return DicomResult::failure(QStringLiteral("Cannot read the picture %1: %2").arg(path, reader.errorString()));
    return importImage(picture);
}

DicomResult DicomImage::importImage(const QImage& image)
{
    if (const QString refused = refusedPicture(image); !refused.isEmpty())
        return DicomResult::failure(refused);
    const bool grey = isGreyPicture(image);
    // Both formats hold 8 bits per sample, which setPicture declares; RGB888 rows are padded to 4
    // bytes, hence the two copies below.
    const QImage pixels = image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    const int samples = grey ? 1 : 3;
    const qsizetype rowBytes = qsizetype(pixels.width()) * samples;

    auto pixelData = std::make_unique<DcmPixelData>(DcmTag(DCM_PixelData, EVR_OB));
    Uint8* target = nullptr;
    // One byte per sample, rows packed without padding, as DICOM pixel data has them.
    const OFCondition created = pixelData->createUint8Array(Uint32(rowBytes * pixels.height()), target);
    if (created.bad() || !target)
        return DicomResult::failure(QStringLiteral("No memory for the pixels: %1").arg(QString::fromLatin1(created.text())));
    // A row of 5 RGB pixels holds 15 bytes but takes 16 in the QImage, so that picture is copied
    // row by row; when no row is padded, one copy suffices.
    if (pixels.bytesPerLine() == rowBytes) {
        std::memcpy(target, pixels.constBits(), size_t(rowBytes * pixels.height()));
    } else {
        for (int y = 0; y < pixels.height(); ++y)
            std::memcpy(target + rowBytes * y, pixels.constScanLine(y), size_t(rowBytes));
    }
    return setPicture(std::move(pixelData), pixels.size(), grey);
}

DicomResult DicomImage::importImageAsJpeg(const QImage& image, int quality)
{
    if (const QString refused = refusedPicture(image); !refused.isEmpty())
        return DicomResult::failure(refused);
    if (quality < 0 || quality > 100)
        return DicomResult::failure(QStringLiteral("The JPEG quality must lie between 0 and 100, not %1").arg(quality));
    const bool grey = isGreyPicture(image);
    const QImage pixels = image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    // The padded rows are handed over with their real stride, not packed as importImage packs
    // them.
    const dicom::PlainPixels plain {
        pixels.constBits(), pixels.width(), pixels.height(), 1, grey, int(pixels.bytesPerLine())};
    QString error;
    double ratio = 0;
    std::unique_ptr<DcmPixelData> jpeg = dicom::jpegPixelData(plain, quality, &ratio, &error);
    if (!jpeg)
        return DicomResult::failure(error);
    // The pixels are set before the JPEG is described, because setPicture deletes the lossy
    // compression attributes that describeJpeg then writes.
    if (const DicomResult set = setPicture(std::move(jpeg), pixels.size(), grey); !set.ok())
        return set;
    const OFCondition described = dicom::describeJpeg(dataset(*m_file), grey, ratio);
    if (described.bad())
        return DicomResult::failure(
            QStringLiteral("Cannot describe the JPEG pixels: %1").arg(QString::fromLatin1(described.text())));
    return {};
}

DicomResult DicomImage::setPicture(std::unique_ptr<DcmPixelData> pixelData, const QSize& size, bool grey)
{
    DcmDataset& data = dataset(*m_file);
    // A former picture's coding no longer applies.
    for (const DcmTagKey& key : {DCM_NumberOfFrames, DCM_PlanarConfiguration, DCM_LossyImageCompression,
                                 DCM_LossyImageCompressionRatio, DCM_LossyImageCompressionMethod,
                                 DCM_PixelPaddingValue, DCM_SmallestImagePixelValue, DCM_LargestImagePixelValue})
        data.findAndDeleteElement(key);
    // Each step runs only while all before it succeeded; on a failure the attributes already put
    // stay in the dataset.
    OFCondition status = data.putAndInsertUint16(DCM_SamplesPerPixel, Uint16(grey ? 1 : 3));
    if (status.good())
        status = data.putAndInsertString(DCM_PhotometricInterpretation, grey ? "MONOCHROME2" : "RGB");
    if (status.good() && !grey)
        status = data.putAndInsertUint16(DCM_PlanarConfiguration, 0);
    if (status.good())
        status = data.putAndInsertUint16(DCM_Rows, Uint16(size.height()));
    if (status.good())
        status = data.putAndInsertUint16(DCM_Columns, Uint16(size.width()));
    // Always 8 bits: both import paths convert to 8-bit grey or RGB first.
    if (status.good())
        status = data.putAndInsertUint16(DCM_BitsAllocated, 8);
    if (status.good())
        status = data.putAndInsertUint16(DCM_BitsStored, 8);
    if (status.good())
        status = data.putAndInsertUint16(DCM_HighBit, 7);
    if (status.good())
        status = data.putAndInsertUint16(DCM_PixelRepresentation, 0);
    // OFTrue replaces the former pixel data. Ownership passes to the dataset only on success; on
    // failure the unique_ptr still deletes it.
    if (status.good())
        status = data.insert(pixelData.get(), OFTrue);
    if (status.bad())
        return DicomResult::failure(QStringLiteral("Cannot set the pixels: %1").arg(QString::fromLatin1(status.text())));
    pixelData.release();

    // What a Secondary Capture image needs and the caller may not give.
    if (isMissing(*m_file, DCM_SOPClassUID))
        status = data.putAndInsertString(DCM_SOPClassUID, kSecondaryCaptureImageStorage.toLatin1().constData());
    if (status.good() && isMissing(*m_file, DCM_ConversionType))
        status = data.putAndInsertString(DCM_ConversionType, "WSD");
    if (status.good() && isMissing(*m_file, DCM_Modality))
        status = data.putAndInsertString(DCM_Modality, "OT");
    // The body part is not known here: an empty orientation says so, and the image is declared unpaired, since an
    // empty Laterality is read as "should have had a value".
    if (status.good() && !data.tagExists(DCM_PatientOrientation))
        status = data.insertEmptyElement(DCM_PatientOrientation);
    // Either laterality attribute being present, even empty, keeps "U" from being added.
    if (status.good() && !data.tagExists(DCM_Laterality) && !data.tagExists(DCM_ImageLaterality))
        status = data.putAndInsertString(DCM_ImageLaterality, "U");
    if (status.bad())
        return DicomResult::failure(QStringLiteral("Cannot set the image type: %1").arg(QString::fromLatin1(status.text())));
    return {};
}

// 0 when Columns is absent or unreadable; height() likewise for Rows.
int DicomImage::width() const
{
    Uint16 columns = 0;
    dataset(*m_file).findAndGetUint16(DCM_Columns, columns);
    return columns;
}

int DicomImage::height() const
{
    Uint16 rows = 0;
    dataset(*m_file).findAndGetUint16(DCM_Rows, rows);
    return rows;
}

// 0 without pixel data; 1 when Number of Frames is absent, unreadable or below 1, so "0" counts as
// one frame.
int DicomImage::frameCount() const
{
    DcmDataset& data = dataset(*m_file);
    if (!data.tagExists(DCM_PixelData))
        return 0;
    Sint32 frames = 1;
    if (data.findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        return 1;
    return frames;
}

DicomResult DicomImage::checkPixels() const
{
    // An empty text means the pixel data matches its attributes.
    const QString problem = dicom::pixelDataProblem(dataset(*m_file));
    if (problem.isEmpty())
        return {};
    return DicomResult::failure(QStringLiteral("The image does not hold the pixels it describes: %1.").arg(problem));
}

namespace {

// The first frame's RLE stream against what the attributes make of it (checkPixels passed, so they are sound).
QString rleProblem(DcmItem& data, DcmPixelData& pixels, const DcmRepresentationParameter* parameter)
{
    // Values that fail to read stay 0; checkPixels has already found them sound.
    Uint16 rows = 0, columns = 0, samples = 0, allocated = 0;
    data.findAndGetUint16(DCM_Rows, rows);
    data.findAndGetUint16(DCM_Columns, columns);
    data.findAndGetUint16(DCM_SamplesPerPixel, samples);
    data.findAndGetUint16(DCM_BitsAllocated, allocated);
    DcmPixelSequence* fragments = nullptr;
    DcmPixelItem* first = nullptr;
    Uint8* bytes = nullptr;
    // Item 1 is the first fragment, after the offset table at item 0.
    if (pixels.getEncapsulatedRepresentation(EXS_RLELossless, parameter, fragments).bad() || !fragments
        || fragments->getItem(first, 1).bad() || !first || first->getUint8Array(bytes).bad() || !bytes)
        return QStringLiteral("its RLE frame cannot be read");
    // Bytes per pixel are samples times bytes per sample, at least 1: 8-bit RGB gives 3, 16-bit
    // grey 2, 1-bit 1. The pixel count is taken in 64 bits, so 65535 x 65535 does not overflow.
    return dicom::rleFrameProblem(
        bytes, first->getLength(), samples * qMax(1, allocated / 8), quint64(rows) * columns);
}

}

DicomResult DicomImage::checkFirstFrame() const
{
    DcmDataset& data = dataset(*m_file);
    DcmElement* element = nullptr;
    if (data.findAndGetElement(DCM_PixelData, element).bad() || !element)
        return {};
    auto* pixels = dynamic_cast<DcmPixelData*>(element);
    E_TransferSyntax syntax = EXS_Unknown;
    const DcmRepresentationParameter* parameter = nullptr;
    if (pixels)
        pixels->getOriginalRepresentationKey(syntax, parameter);
    // Pixels not held in an encapsulated (compressed) syntax, or an element that is not pixel
    // data, need no decoding and pass.
    if (!pixels || !DcmXfer(syntax).isEncapsulated())
        return {};
    // The RLE stream is checked by its own code first, so a broken one is refused with a specific
    // reason before the decoder runs.
    if (syntax == EXS_RLELossless) {
        if (const QString problem = rleProblem(data, *pixels, parameter); !problem.isEmpty())
            return DicomResult::failure(QStringLiteral("Its first frame cannot be decoded: %1.").arg(problem));
    }
    // The decoders must be registered before a frame can be decompressed.
    registerDicomCodecs();
    Uint32 frameBytes = 0;
    OFCondition status = pixels->getUncompressedFrameSize(&data, frameBytes);
    if (status.good()) {
        // The buffer is rounded up to an even size, e.g. 75 bytes to 76, and dropped when this
        // block ends.
        std::vector<Uint8> frame(size_t(frameBytes) + (frameBytes & 1));
        Uint32 startFragment = 0;
        OFString colourModel;
        status = pixels->getUncompressedFrame(
            &data, 0, startFragment, frame.data(), Uint32(frame.size()), colourModel, nullptr);
    }
    if (status.good())
        return {};
    // The decoders' own reasons ("Illegal call, perhaps wrong parameters") tell a user nothing.
    return DicomResult::failure(
        QStringLiteral("Its first frame cannot be decoded: its compressed pixel data is cut short or damaged."));
}

// Only missing or blank UIDs are replaced, each by a new UID, so the three always differ from one
// another.
void DicomImage::completeHeader()
{
    DcmDataset& data = dataset(*m_file);
    for (const DcmTagKey& key : {DCM_StudyInstanceUID, DCM_SeriesInstanceUID, DCM_SOPInstanceUID}) {
        if (isMissing(*m_file, key))
            data.putAndInsertString(key, newUid().toLatin1().constData());
    }
    // A declared character set is never overridden; UTF-8 is declared only when some text is not
    // ASCII.
    if (!data.tagExists(DCM_SpecificCharacterSet) && dicomvalues::hasNonAsciiText(data))
        data.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
}

QString deflatedRefusal(const QString& path)
{
    return QStringLiteral("Cannot read %1: its data set is deflated, which this workstation does not read.").arg(path);
}

namespace {

// A PS3.10 file: a 128-byte preamble and "DICM". One that then does not read is damaged, not something else.
bool hasDicomPreamble(const HeldFile& file)
{
    // 132 bytes: the 128-byte preamble and the 4 bytes "DICM".
    return file.size() >= 132 && std::memcmp(file.data() + 128, "DICM", 4) == 0;
}

// Texts are handled as UTF-8; a file in a character set that cannot be converted keeps its bytes. Texts all in
// ASCII without a declared character set read the same in UTF-8: only the declaration changes, as converting them
// would change it, without setting up a converter per image. True when it only added the declaration.
bool handleTextsAsUtf8(DcmFileFormat& file)
{
    DcmDataset& data = dataset(file);
    OFString declared;
    data.findAndGetOFStringArray(DCM_SpecificCharacterSet, declared);
    // An empty dataset gets no declaration and goes to the conversion instead. True only when the
    // declaration was actually stored.
    if (data.card() > 0 && declared.empty() && !dicomvalues::hasNonAsciiText(data))
        return data.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192").good();
    file.convertToUTF8();
    return false;
}

// False when the header has no transfer syntax, so a file without a header is never taken as
// deflated.
bool isDeflated(DcmMetaInfo& meta)
{
    OFString syntax;
    return meta.findAndGetOFString(DCM_TransferSyntaxUID, syntax).good()
        && DcmXfer(syntax.c_str()).getXfer() == EXS_DeflatedLittleEndianExplicit;
}

}

DicomResult DicomImage::read(const QString& path)
{
    QString error;
    const std::optional<HeldFile> held = HeldFile::read(path, &error);
    // The not-found message is given only when the path is no file at all; any other failure keeps
    // HeldFile's reason.
    if (!held && !QFileInfo(path).isFile())
        return DicomResult::failure(QStringLiteral("File not found: %1").arg(path));
    if (!held)
        return DicomResult::failure(error);
    registerDicomCodecs();
    // One pass over the file's content, which the image keeps: its large values are read from it when needed.
    auto file = std::make_unique<DcmFileFormat>();
    HeldFileStream stream(*held);
    file->transferInit();
    // The header is read alone first, so a deflated data set is refused before any of it is read.
    OFCondition status = file->getMetaInfo()->read(stream, EXS_Unknown, EGL_noChange, DCM_MaxReadLength);
    // A deflated data set is read through a stream that cannot be measured: the toolkit trusts every length it
    // claims and allocates it whole, so a small hostile file could take all the memory.
    const bool deflated = status.good() && isDeflated(*file->getMetaInfo());
    if (status.good() && !deflated)
        status = file->read(stream, EXS_Unknown, EGL_noChange, DCM_MaxReadLength);
    // Ends the transfer on every path, the deflated refusal included.
    file->transferEnd();
    if (deflated)
        return DicomResult::failure(deflatedRefusal(path));
    if (status.bad() && hasDicomPreamble(*held))
        return DicomResult::failure(QStringLiteral("Cannot read %1: the file is damaged or cut short (%2)")
                                        .arg(path, QString::fromLatin1(status.text())));
    // Without the DICOM preamble the toolkit's reason (a stream ending early) says nothing about such a file.
    if (status.bad())
        return DicomResult::failure(QStringLiteral("Not a DICOM file: %1").arg(path));
    // Without the file header a DICOM object still names its SOP class; anything else is not DICOM.
    OFString sopClass;
    // A file that lacks a header transfer syntax and has no readable SOP Class UID is refused.
    if (!file->getMetaInfo()->tagExists(DCM_TransferSyntaxUID)
        && file->getDataset()->findAndGetOFString(DCM_SOPClassUID, sopClass).bad())
        return DicomResult::failure(QStringLiteral("Not a DICOM file: %1").arg(path));
    m_characterSetAddedOnRead = handleTextsAsUtf8(*file);
    // The only place m_file is replaced: any earlier return leaves the former content in place,
    // while references taken through toolkitFile to it become invalid here.
    m_file = std::move(file);
    return {};
}

}
