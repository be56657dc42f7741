/*
 * Writes one uncompressed DICOM file from a TestImageSpec. It checks the sample count, fills the
 * image pixel attributes and the optional extras, stores the samples as 16-bit or 8-bit pixel
 * data, and saves in explicit little endian. It returns "" or the reason it failed.
 */
#include "support/TestDicomFiles.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <vector>

QString writeTestImage(const QString& path, const TestImageSpec& spec)
{
    const bool colour = spec.photometric == "RGB";
    const int samplesPerPixel = colour ? 3 : 1;
    // Only "RGB" counts as colour; every other photometric has one sample per pixel. For example,
    // 4 columns × 3 rows of RGB over 2 frames needs 4 × 3 × 3 × 2 = 72 samples.
    const size_t expected = size_t(spec.columns) * spec.rows * samplesPerPixel * spec.frames;
    if (size_t(spec.samples.size()) != expected)
        return QStringLiteral("%1 samples given, %2 needed").arg(spec.samples.size()).arg(expected);

    DcmFileFormat file;
    DcmDataset* ds = file.getDataset();
    char uid[100];
    // Secondary Capture is the SOP class when the spec names none.
    ds->putAndInsertString(DCM_SOPClassUID,
                           spec.sopClass.isEmpty() ? UID_SecondaryCaptureImageStorage : spec.sopClass.toLatin1().constData());
    // A new instance UID is generated for each file.
    ds->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    ds->putAndInsertString(DCM_Modality, "OT");
    ds->putAndInsertUint16(DCM_Rows, Uint16(spec.rows));
    ds->putAndInsertUint16(DCM_Columns, Uint16(spec.columns));
    ds->putAndInsertUint16(DCM_SamplesPerPixel, Uint16(samplesPerPixel));
    ds->putAndInsertString(DCM_PhotometricInterpretation, spec.photometric.toLatin1().constData());
    ds->putAndInsertUint16(DCM_BitsAllocated, Uint16(spec.bitsAllocated));
    // Bits Stored equals Bits Allocated and High Bit is one less: 16 gives 16 stored bits and high
    // bit 15.
    ds->putAndInsertUint16(DCM_BitsStored, Uint16(spec.bitsAllocated));
    ds->putAndInsertUint16(DCM_HighBit, Uint16(spec.bitsAllocated - 1));
    ds->putAndInsertUint16(DCM_PixelRepresentation, spec.isSigned ? 1 : 0);
    if (!spec.pixelSpacing.isEmpty())
        ds->putAndInsertString(DCM_PixelSpacing, spec.pixelSpacing.toLatin1().constData());
    if (!spec.patientName.isEmpty())
        ds->putAndInsertString(DCM_PatientName, spec.patientName.toUtf8().constData());
    if (spec.voiLut) {
        DcmItem* lut = nullptr;
        ds->findOrCreateSequenceItem(DCM_VOILUTSequence, lut, 0);
        // The descriptor gives 256 entries, a first mapped value of 0 and 8 bits per entry. The
        // table inverts, mapping input 0 to 255 and 255 to 0.
        const Uint16 descriptor[] = {256, 0, 8};
        std::vector<Uint16> table(256);
        for (int i = 0; i < 256; ++i)
            table[size_t(i)] = Uint16(255 - i);
        lut->putAndInsertUint16Array(DCM_LUTDescriptor, descriptor, 3);
        lut->putAndInsertUint16Array(DCM_LUTData, table.data(), 256);
    }
    if (colour)
        ds->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    if (spec.frames > 1)
        ds->putAndInsertString(DCM_NumberOfFrames, QByteArray::number(spec.frames).constData());
    if (!spec.windowCenter.isEmpty()) {
        // Window Width is written whenever a centre is given, even when the width is empty.
        ds->putAndInsertString(DCM_WindowCenter, spec.windowCenter.toLatin1().constData());
        ds->putAndInsertString(DCM_WindowWidth, spec.windowWidth.toLatin1().constData());
    }
    OFCondition status;
    // Any Bits Allocated other than 16 is stored as bytes, each sample converted to Uint8.
    if (spec.bitsAllocated == 16) {
        std::vector<Uint16> words(spec.samples.begin(), spec.samples.end());
        status = ds->putAndInsertUint16Array(DCM_PixelData, words.data(), static_cast<unsigned long>(words.size()));
    } else {
        std::vector<Uint8> bytes(spec.samples.begin(), spec.samples.end());
        // An odd byte count is padded with a zero, keeping the element's length even as DICOM
        // requires. For example, 3 × 3 bytes become 10.
        if (bytes.size() % 2)
            bytes.push_back(0);
        status = ds->putAndInsertUint8Array(DCM_PixelData, bytes.data(), static_cast<unsigned long>(bytes.size()));
    }
    if (status.good())
        status = file.saveFile(path.toLocal8Bit().constData(), EXS_LittleEndianExplicit);
    return status.good() ? QString() : QString::fromLatin1(status.text());
}
