/*
 * Builds DICOM test files in memory with DCMTK: imageOf makes a synthetic Secondary Capture
 * dataset for a Shape, bytesOf encodes it into a transfer syntax and returns the whole file's
 * bytes, and the public functions combine the two. goodFiles crosses every shape with every
 * syntax. hostileFiles and compressedHostileFiles start from a valid image and then alter header
 * attributes so they no longer agree with the pixel data. The JPEG-LS and RLE encoders must be
 * registered before encoding, so each public function that encodes calls registerEncoders first.
 */
#include "support/DicomVariants.h"

#include "platform/DicomCodecs.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmjpls/djencode.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <mutex>

namespace variants {

namespace {

// Describes one synthetic image: its pixel grid, frame count, photometric interpretation, stored
// bit depth and signedness.
struct Shape {
    const char* name;
    int columns, rows, frames;
    const char* photometric;
    int bits;
    bool isSigned;
};

// DCMTK 3.6.7's JPEG-LS encoder writes past its buffer on images of a few hundred pixels: these are larger.
const Shape kShapes[] = {
    {"mono8", 64, 48, 1, "MONOCHROME2", 8, false},
    {"mono12", 64, 48, 1, "MONOCHROME2", 12, false},
    {"mono16-signed", 64, 48, 1, "MONOCHROME1", 16, true},
    {"rgb8", 64, 48, 1, "RGB", 8, false},
    {"mono8-3frames", 32, 32, 3, "MONOCHROME2", 8, false},
};

// Every syntax each shape is tried in; goodFiles drops pairs that bytesOf cannot write.
const E_TransferSyntax kSyntaxes[] = {
    EXS_LittleEndianExplicit,
    EXS_LittleEndianImplicit,
    EXS_BigEndianExplicit,
    EXS_DeflatedLittleEndianExplicit,
    EXS_JPEGProcess1,
    EXS_JPEGProcess2_4,
    EXS_JPEGProcess14,
    EXS_JPEGProcess14SV1,
    EXS_JPEGLSLossless,
    EXS_JPEGLSLossy,
    EXS_RLELossless,
};

std::unique_ptr<DcmFileFormat> imageOf(const Shape& shape)
{
    auto file = std::make_unique<DcmFileFormat>();
    DcmDataset* data = file->getDataset();
    char uid[100];
    data->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    data->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    data->putAndInsertString(DCM_Modality, "OT");
    data->putAndInsertString(DCM_PatientName, "VARIANT^IMAGE");
    // Only "RGB" gets three samples, and then also a PlanarConfiguration of 0 (interleaved).
    const int samples = QByteArray(shape.photometric) == "RGB" ? 3 : 1;
    data->putAndInsertUint16(DCM_SamplesPerPixel, Uint16(samples));
    data->putAndInsertString(DCM_PhotometricInterpretation, shape.photometric);
    if (samples == 3)
        data->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    data->putAndInsertUint16(DCM_Rows, Uint16(shape.rows));
    data->putAndInsertUint16(DCM_Columns, Uint16(shape.columns));
    if (shape.frames > 1)
        data->putAndInsertString(DCM_NumberOfFrames, QByteArray::number(shape.frames).constData());
    // Stored depths up to 8 bits go into 8-bit words and anything above into 16-bit words, so
    // mono12 is 12 bits stored in 16 allocated, with HighBit 11.
    const int allocated = shape.bits > 8 ? 16 : 8;
    data->putAndInsertUint16(DCM_BitsAllocated, Uint16(allocated));
    data->putAndInsertUint16(DCM_BitsStored, Uint16(shape.bits));
    data->putAndInsertUint16(DCM_HighBit, Uint16(shape.bits - 1));
    data->putAndInsertUint16(DCM_PixelRepresentation, shape.isSigned ? 1 : 0);
    // Total samples over all frames; for rgb8 this is 64 × 48 × 3 = 9216, and for mono8-3frames 32
    // × 32 × 3 = 3072.
    const size_t count = size_t(shape.columns) * shape.rows * samples * shape.frames;
    // A gradient inside the stored bits, so every codec has something to keep.
    const long range = shape.isSigned ? (1L << (shape.bits - 1)) : (1L << shape.bits);
    if (allocated == 8) {
        // Pads an odd byte count by one, because DICOM values have even length; every shape here
        // happens to give an even count.
        std::vector<Uint8> pixels(count + count % 2);
        for (size_t i = 0; i < count; ++i)
            pixels[i] = Uint8((i * 37) % size_t(range));
        data->putAndInsertUint8Array(DCM_PixelData, pixels.data(), pixels.size());
    } else {
        std::vector<Uint16> pixels(count);
        for (size_t i = 0; i < count; ++i) {
            // For mono16-signed the range is 1 << 15 = 32768 and the value runs from −16384 to
            // 16383; for mono12 it is 0…4095 with step 997.
            const long value = long((i * 997) % size_t(range)) - (shape.isSigned ? range / 2 : 0);
            // Masks the value to the stored bits, so a negative value becomes its two's-complement
            // pattern; −1 with 16 bits becomes 0xFFFF.
            pixels[i] = Uint16(value & ((1L << shape.bits) - 1));
        }
        data->putAndInsertUint16Array(DCM_PixelData, pixels.data(), pixels.size());
    }
    return file;
}

QByteArray bytesOf(DcmFileFormat& file, E_TransferSyntax syntax)
{
    // Encodes or decodes the pixel data into the target representation. A failure here is not
    // checked, because canWriteXfer on the next line reports whether writing in that syntax is
    // possible.
    file.getDataset()->chooseRepresentation(syntax, nullptr);
    if (!file.getDataset()->canWriteXfer(syntax))
        return {};
    // Through a file, which also gives the deflated syntax its compression.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("variant.dcm"));
    // The temporary folder, and the file in it, are deleted when dir goes out of scope, which
    // happens only after the file has been read back.
    if (file.saveFile(QFile::encodeName(path).constData(), syntax).bad())
        return {};
    QFile written(path);
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

QString syntaxName(E_TransferSyntax syntax)
{
    // Returns the transfer syntax UID string, which becomes part of each file's name.
    return QString::fromLatin1(DcmXfer(syntax).getXferID());
}

// A small uncompressed image changed so its header claims what its pixels do not hold.
DicomFile hostile(const char* name, const std::function<void(DcmDataset&)>& change)
{
    // A 32 × 32 8-bit monochrome image is 1024 pixel bytes. Each change is applied to it before
    // writing, so the header no longer describes those bytes.
    const Shape shape {"", 32, 32, 1, "MONOCHROME2", 8, false};
    auto file = imageOf(shape);
    change(*file->getDataset());
    return {QString::fromLatin1(name), bytesOf(*file, EXS_LittleEndianExplicit)};
}

void putPixels(DcmDataset& data, size_t bytes)
{
    // Fills the data with a constant 0x55 and replaces the existing Pixel Data, so its length is
    // exactly the number of bytes given.
    std::vector<Uint8> pixels(bytes, 0x55);
    data.putAndInsertUint8Array(DCM_PixelData, pixels.data(), pixels.size());
}

// The program writes JPEG only; the other encoders are the tests' own.
void registerEncoders()
{
    // platform::registerDicomCodecs is called on every entry. The test-only encoders are
    // registered once per process, because std::call_once runs the lambda once even when threads
    // race.
    platform::registerDicomCodecs();
    static std::once_flag once;
    std::call_once(once, [] {
        DJLSEncoderRegistration::registerCodecs();
        DcmRLEEncoderRegistration::registerCodecs();
    });
}

}

std::vector<DicomFile> goodFiles()
{
    registerEncoders();
    std::vector<DicomFile> files;
    // Five shapes × eleven syntaxes give at most 55 files; a pair whose encoding fails yields
    // empty bytes and is skipped.
    for (const Shape& shape : kShapes) {
        for (E_TransferSyntax syntax : kSyntaxes) {
            auto file = imageOf(shape);
            const QByteArray bytes = bytesOf(*file, syntax);
            if (!bytes.isEmpty())
                files.push_back({QStringLiteral("%1_%2").arg(QLatin1String(shape.name), syntaxName(syntax)), bytes});
        }
    }
    return files;
}

// Declared here because hostileFiles uses it before its definition.
std::vector<DicomFile> compressedHostileFiles();

std::vector<DicomFile> hostileFiles()
{
    // Compressed cases come first in the list, followed by the nine uncompressed ones.
    std::vector<DicomFile> files = compressedHostileFiles();
    std::vector<DicomFile> native = {
        hostile("rgb-65535x65535-with-1kb",
            [](DcmDataset& d) {
                // The header claims 65535 × 65535 × 3, about 12.9 billion bytes, while only 1024
                // are stored.
                d.putAndInsertUint16(DCM_Rows, 65535);
                d.putAndInsertUint16(DCM_Columns, 65535);
                d.putAndInsertUint16(DCM_SamplesPerPixel, 3);
                d.putAndInsertString(DCM_PhotometricInterpretation, "RGB");
                d.putAndInsertUint16(DCM_PlanarConfiguration, 0);
                putPixels(d, 1024);
            }),
        hostile(
            "100000-frames-with-one-stored", [](DcmDataset& d) { d.putAndInsertString(DCM_NumberOfFrames, "100000"); }),
        hostile("1024x768-with-1000-bytes",
            [](DcmDataset& d) {
                // The header claims 1024 × 768 = 786432 bytes of pixels, while 1000 are stored.
                d.putAndInsertUint16(DCM_Rows, 768);
                d.putAndInsertUint16(DCM_Columns, 1024);
                putPixels(d, 1000);
            }),
        hostile("no-rows", [](DcmDataset& d) { d.findAndDeleteElement(DCM_Rows); }),
        hostile("zero-columns", [](DcmDataset& d) { d.putAndInsertUint16(DCM_Columns, 0); }),
        hostile("bits-stored-above-allocated", [](DcmDataset& d) { d.putAndInsertUint16(DCM_BitsStored, 12); }),
        hostile("bits-allocated-24", [](DcmDataset& d) { d.putAndInsertUint16(DCM_BitsAllocated, 24); }),
        hostile("samples-per-pixel-7", [](DcmDataset& d) { d.putAndInsertUint16(DCM_SamplesPerPixel, 7); }),
        hostile("negative-frames", [](DcmDataset& d) { d.putAndInsertString(DCM_NumberOfFrames, "-3"); }),
    };
    files.insert(files.end(), native.begin(), native.end());
    return files;
}

std::vector<DicomFile> compressedHostileFiles()
{
    registerEncoders();
    std::vector<DicomFile> files;
    // For each of these three syntaxes, up to two files are made, one per claim below.
    for (E_TransferSyntax syntax : {EXS_JPEGProcess14SV1, EXS_JPEGLSLossless, EXS_RLELossless}) {
        const auto claim = [&files, syntax](const char* what, const std::function<void(DcmDataset&)>& change) {
            // The pixels are encoded first with the true mono8 shape (64 × 48). The header is
            // edited afterwards, so the compressed stream stays valid but no longer matches the
            // claimed size or frame count.
            auto file = imageOf(kShapes[0]);
            // A syntax whose encoder fails is skipped entirely, with no file added for that claim.
            if (file->getDataset()->chooseRepresentation(syntax, nullptr).bad())
                return;
            change(*file->getDataset());
            files.push_back(
                {QStringLiteral("%1_%2").arg(QLatin1String(what), syntaxName(syntax)), bytesOf(*file, syntax)});
        };
        claim("compressed-65535x65535", [](DcmDataset& d) {
            d.putAndInsertUint16(DCM_Rows, 65535);
            d.putAndInsertUint16(DCM_Columns, 65535);
        });
        // The single frame's compressed data makes one fragment, while the header now claims 50
        // frames.
        claim("compressed-50-frames-in-one-fragment",
            [](DcmDataset& d) { d.putAndInsertString(DCM_NumberOfFrames, "50"); });
    }
    return files;
}

std::vector<DicomFile> truncatedFiles()
{
    std::vector<DicomFile> files;
    // Half of each file's length, rounded down. goodFiles is rebuilt on each call, so each
    // truncated file carries fresh SOP Instance UIDs.
    for (const DicomFile& good : goodFiles())
        files.push_back({good.name + QStringLiteral("_truncated"), good.bytes.left(good.bytes.size() / 2)});
    return files;
}

}
