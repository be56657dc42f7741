/*
 * Exercises platform::DicomImage and DicomDataSet from end to end. It checks how add stores values
 * in each attribute's value representation and how refused values leave the image as it was. It
 * also covers nested sequences, importing BMP, JPEG and grey pictures as Secondary Capture, and
 * writing in explicit VR little endian or JPEG and reading back. Further tests cover character
 * sets, failed writes that leave no file, and images whose pixels outlive their files. The helpers
 * build a four-colour picture, stamp a capture header, and sample pixel colours straight from the
 * DCMTK dataset reached through platform::toolkitFile.
 */
#include "platform/DicomImage.h"
#include "platform/DicomToolkit.h"
#include "support/DicomChecks.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <functional>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>

using platform::DicomDataSet;
using platform::DicomImage;

namespace {

// A picture with four coloured quarters, so both size and colour survive a check.
QImage quarters(int width, int height)
{
    // Each right and bottom quarter takes the remainder, so odd sizes are fully painted: a width
    // of 33 gives a left half of 16 columns and a right half of 17.
    QImage picture(width, height, QImage::Format_RGB888);
    QPainter painter(&picture);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(220, 30, 30));
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(30, 200, 40));
    painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(20, 40, 210));
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(240, 240, 240));
    return picture;
}

// What the header filler stamps on a captured still, with the editor's texts as they are shown.
void fillHeader(DicomImage& image)
{
    // The name goes in twice, once through add by tag and once through setPatientName at the end,
    // and both must be accepted.
    const QString patient = QStringLiteral("DELACRUZ^JUAN^SANTOS");
    ASSERT_TRUE(image.setStudyUid(platform::newUid()).ok());
    ASSERT_TRUE(image.setSeriesUid(platform::newUid()).ok());
    ASSERT_TRUE(image.setInstanceUid(platform::newUid()).ok());
    ASSERT_TRUE(image.setDescription(QStringLiteral("CHEST PA")).ok());
    // Dates and the time are given as the editor shows them, MM/DD/YYYY and HH:MM, so add must
    // convert them. Tests that read the file back expect 19610704, 20240315 and 1405.
    const std::pair<std::pair<quint16, quint16>, QString> adds[] = {
        {{0x0008, 0x0090}, QStringLiteral("REYES^ANA")},
        {{0x0010, 0x0010}, patient},
        {{0x0010, 0x0020}, QStringLiteral("H-004211")},
        {{0x0010, 0x0021}, QStringLiteral("General Hospital")},
        {{0x0010, 0x0030}, QStringLiteral("07/04/1961")},
        {{0x0010, 0x0040}, QStringLiteral("M")},
        {{0x0008, 0x0016}, platform::kSecondaryCaptureImageStorage},
        {{0x0008, 0x0020}, QStringLiteral("03/15/2024")},
        {{0x0008, 0x0030}, QStringLiteral("14:05")},
        {{0x0008, 0x1070}, QStringLiteral("SANTOS^MARIA")},
        {{0x0040, 0x1001}, QStringLiteral("XR001")},
        {{0x0032, 0x1060}, QStringLiteral("CHEST PA")},
        {{0x0008, 0x0050}, QStringLiteral("240315001")},
        {{0x0020, 0x0010}, QStringLiteral("240315001")},
        {{0x0008, 0x0060}, QStringLiteral("CR")},
        {{0x0020, 0x0013}, QStringLiteral("1")},
        {{0x0020, 0x0011}, QStringLiteral("2")},
    };
    // An ASSERT failing here returns from this helper only, not from the calling test.
    for (const auto& [tag, value] : adds)
        ASSERT_TRUE(image.add(tag.first, tag.second, value).ok()) << value.toStdString();
    ASSERT_TRUE(image.setPatientName(patient).ok());
}

QStringList filesIn(const QString& folder)
{
    // Hidden files count as well, so a leftover temporary file from a failed write still makes the
    // folder non-empty.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// The RGB colour in the middle of each quarter of an uncompressed image.
QList<QColor> quarterColours(const DicomImage& image)
{
    // Reads the raw 8-bit pixel array from the DCMTK dataset. When no such array is found, it
    // returns an empty list, which the callers' size checks then report.
    DcmDataset* data = platform::toolkitFile(const_cast<DicomImage&>(image)).getDataset();
    const Uint8* pixels = nullptr;
    if (data->findAndGetUint8Array(DCM_PixelData, pixels).bad() || !pixels)
        return {};
    const int w = image.width();
    const int h = image.height();
    QList<QColor> colours;
    for (const QPoint& p :
        {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4), QPoint(w / 4, 3 * h / 4), QPoint(3 * w / 4, 3 * h / 4)}) {
        // Assumes interleaved RGB with no row padding: in a 64×48 image the point (16, 12) starts
        // at byte (12·64 + 16)·3 = 2352.
        const Uint8* rgb = pixels + (size_t(p.y()) * w + p.x()) * 3;
        colours << QColor(rgb[0], rgb[1], rgb[2]);
    }
    return colours;
}

bool near(const QColor& a, const QColor& b)
{
    // A tolerance of 8 per channel absorbs the error of JPEG coding and of colour conversion.
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
        && std::abs(a.blue() - b.blue()) <= 8;
}

}

TEST(DicomImage, ValuesAreStoredInTheAttributesRepresentation)
{
    // Each case gives the value passed to add, the values the attribute must hold afterwards, and
    // the VR it must report.
    struct Case {
        quint16 group, element;
        QVariant value;
        QVariantList stored;
        const char* vr;
    };
    // A backslash splits CS and DS texts into several values, but an LT text keeps it as a
    // character. IS and DS numbers come back as strings while US stays a number, and an empty PN
    // stores no values.
    const QList<Case> cases = {
        {0x0010, 0x0010, QStringLiteral("DOE^JANE"), {QStringLiteral("DOE^JANE")}, "PN"},
        {0x0008, 0x0008, QStringLiteral("DERIVED\\SECONDARY"), {QStringLiteral("DERIVED"), QStringLiteral("SECONDARY")},
            "CS"},
        {0x0008, 0x0008, QStringList {"ORIGINAL", "PRIMARY", "OTHER"},
            {QStringLiteral("ORIGINAL"), QStringLiteral("PRIMARY"), QStringLiteral("OTHER")}, "CS"},
        {0x0028, 0x0010, 512, {512}, "US"},
        {0x0028, 0x0030, QVariantList {0.25, 0.5}, {QStringLiteral("0.25"), QStringLiteral("0.5")}, "DS"},
        {0x0020, 0x0013, 7, {QStringLiteral("7")}, "IS"},
        {0x0018, 0x1164, QStringLiteral("0.2\\0.3"), {QStringLiteral("0.2"), QStringLiteral("0.3")}, "DS"},
        {0x0028, 0x1052, -1024.5, {QStringLiteral("-1024.5")}, "DS"},
        {0x0008, 0x0090, QString(), {}, "PN"},
        {0x0020, 0x4000, QStringLiteral("a text \\ with a backslash"), {QStringLiteral("a text \\ with a backslash")},
            "LT"},
        {0x0010, 0x0010, QStringLiteral("MÜLLER^JÖRG"), {QStringLiteral("MÜLLER^JÖRG")}, "PN"},
    };
    for (const Case& c : cases) {
        // A fresh image for each case, so one case's value cannot affect the next.
        DicomImage image;
        ASSERT_TRUE(image.add(c.group, c.element, c.value).ok()) << c.value.toString().toStdString();
        const platform::DicomAttribute attribute = image.item(c.group, c.element);
        EXPECT_TRUE(attribute.exists);
        EXPECT_EQ(attribute.vr.toStdString(), c.vr);
        EXPECT_EQ(attribute.values, c.stored) << c.value.toString().toStdString();
    }
}

TEST(DicomImage, AddReplacesAndItemDescribesAbsentAttributes)
{
    DicomImage image;
    ASSERT_TRUE(image.add(0x0010, 0x0020, QStringLiteral("A1")).ok());
    // A second add to the same tag replaces the first value rather than appending to it.
    ASSERT_TRUE(image.add(0x0010, 0x0020, QStringLiteral("B2")).ok());
    EXPECT_EQ(image.item(0x0010, 0x0020).value(), QStringLiteral("B2"));
    EXPECT_EQ(image.item(0x0010, 0x0020).valueItem(0), QStringLiteral("B2"));
    // Asking for a value past the last one gives an invalid QVariant.
    EXPECT_FALSE(image.item(0x0010, 0x0020).valueItem(1).isValid());

    // An attribute that was never added still reports its tag and its dictionary name, with exists
    // false and no value.
    const platform::DicomAttribute absent = image.item(0x0004, 0x1500);
    EXPECT_FALSE(absent.exists);
    EXPECT_EQ(absent.group, 0x0004);
    EXPECT_EQ(absent.element, 0x1500);
    EXPECT_EQ(absent.description, QStringLiteral("ReferencedFileID"));
    EXPECT_FALSE(absent.value().isValid());
}

TEST(DicomImage, RefusedValuesLeaveTheImageUnchanged)
{
    DicomImage image;
    ASSERT_TRUE(image.add(0x0020, 0x000D, QStringLiteral("1.2.3")).ok());
    // Refused are UIDs with letters, an empty component, or 72 characters. Also refused are a
    // plain text for a sequence, a file-meta group 0002 attribute, a private tag, and a word for a
    // US number.
    const struct {
        quint16 group, element;
        QVariant value;
    } refused[] = {
        {0x0020, 0x000D, QStringLiteral("1.2.abc")},
        {0x0020, 0x000D, QStringLiteral("1..2")},
        {0x0020, 0x000D, QStringLiteral("1.") + QString(70, QLatin1Char('1'))},
        {0x0008, 0x1115, QStringLiteral("not a sequence")},
        {0x0002, 0x0010, platform::kExplicitVrLittleEndian},
        {0x0029, 0x1010, QStringLiteral("private")},
        {0x0028, 0x0010, QStringLiteral("many")},
    };
    for (const auto& r : refused) {
        const platform::DicomResult result = image.add(r.group, r.element, r.value);
        EXPECT_FALSE(result.ok()) << r.value.toString().toStdString();
        EXPECT_FALSE(result.error.isEmpty());
    }
    // The refused study UID texts left the first value in place.
    EXPECT_EQ(image.studyUid(), QStringLiteral("1.2.3"));
    EXPECT_FALSE(image.item(0x0008, 0x1115).exists);
    EXPECT_FALSE(image.item(0x0028, 0x0010).exists);
    // A list of data sets is accepted only for a sequence attribute, so a PN tag refuses even an
    // empty list.
    EXPECT_FALSE(image.add(0x0010, 0x0010, QList<DicomDataSet> {}).ok());
}

TEST(DicomImage, PropertiesAreTheirAttributes)
{
    DicomImage image;
    ASSERT_TRUE(image.setStudyUid(QStringLiteral("1.2.840.1")).ok());
    ASSERT_TRUE(image.setSeriesUid(QStringLiteral("1.2.840.2")).ok());
    ASSERT_TRUE(image.setInstanceUid(QStringLiteral("1.2.840.3")).ok());
    // A name made only of component separators is stored as given.
    ASSERT_TRUE(image.setPatientName(QStringLiteral("^^")).ok());
    ASSERT_TRUE(image.setDescription(QStringLiteral("KNEE 2 VIEWS")).ok());
    EXPECT_EQ(image.item(0x0020, 0x000D).text(), "1.2.840.1");
    EXPECT_EQ(image.item(0x0020, 0x000E).text(), "1.2.840.2");
    EXPECT_EQ(image.item(0x0008, 0x0018).text(), "1.2.840.3");
    EXPECT_EQ(image.item(0x0010, 0x0010).text(), "^^");
    EXPECT_EQ(image.item(0x0008, 0x1030).text(), "KNEE 2 VIEWS");
    EXPECT_EQ(image.studyUid(), "1.2.840.1");
    EXPECT_EQ(image.seriesUid(), "1.2.840.2");
    EXPECT_EQ(image.instanceUid(), "1.2.840.3");
    EXPECT_EQ(image.patientName(), "^^");
    EXPECT_EQ(image.description(), "KNEE 2 VIEWS");
}

TEST(DicomImage, IterationYieldsEveryAttributeInTagOrder)
{
    DicomImage image;
    ASSERT_TRUE(image.add(0x0020, 0x0013, QStringLiteral("1")).ok());
    ASSERT_TRUE(image.add(0x0008, 0x0060, QStringLiteral("US")).ok());
    ASSERT_TRUE(image.add(0x0010, 0x0010, QStringLiteral("A^B")).ok());
    QStringList seen;
    // Attributes were added out of order. attributes() must give them in ascending group then
    // element order, shown as four-digit hex.
    for (const platform::DicomAttribute& a : image.attributes())
        seen << QStringLiteral("%1,%2=%3")
                    .arg(a.group, 4, 16, QLatin1Char('0'))
                    .arg(a.element, 4, 16, QLatin1Char('0'))
                    .arg(a.text());
    EXPECT_EQ(seen, (QStringList {"0008,0060=US", "0010,0010=A^B", "0020,0013=1"}));
}

TEST(DicomImage, SequencesRoundTripThroughAFile)
{
    DicomDataSet image1;
    ASSERT_TRUE(image1.add(0x0008, 0x1150, platform::kSecondaryCaptureImageStorage).ok());
    ASSERT_TRUE(image1.add(0x0008, 0x1155, QStringLiteral("1.2.3.4.1")).ok());
    // A copy, given its own SOP instance UID so the two items differ.
    DicomDataSet image2 = image1;
    ASSERT_TRUE(image2.add(0x0008, 0x1155, QStringLiteral("1.2.3.4.2")).ok());
    DicomDataSet series;
    ASSERT_TRUE(series.add(0x0020, 0x000E, QStringLiteral("1.2.3.4")).ok());
    ASSERT_TRUE(series.add(0x0008, 0x1140, QList<DicomDataSet> {image1, image2}).ok());

    DicomImage image;
    ASSERT_TRUE(image.add(0x0008, 0x0016, platform::kSecondaryCaptureImageStorage).ok());
    // The second item is an empty data set, which must still count as an item.
    ASSERT_TRUE(image.add(0x0008, 0x1115, QList<DicomDataSet> {series, DicomDataSet()}).ok());
    // A sequence with no items must be written and read back as existing and empty.
    ASSERT_TRUE(image.add(0x0040, 0x0275, QList<DicomDataSet> {}).ok());
    // The copies handed over are the image's own: changing them later changes nothing.
    ASSERT_TRUE(image1.add(0x0008, 0x1155, QStringLiteral("9.9")).ok());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seq.dcm"));
    ASSERT_TRUE(image.write(path).ok());
    DicomImage read;
    ASSERT_TRUE(read.read(path).ok());

    const platform::DicomAttribute outer = read.item(0x0008, 0x1115);
    ASSERT_TRUE(outer.isSequence());
    ASSERT_EQ(outer.items.size(), 2);
    // The empty item reads back with no attributes at all.
    EXPECT_TRUE(outer.items[1].attributes().isEmpty());
    EXPECT_EQ(outer.items[0].item(0x0020, 0x000E).text(), "1.2.3.4");
    const platform::DicomAttribute inner = outer.items[0].item(0x0008, 0x1140);
    ASSERT_EQ(inner.items.size(), 2);
    EXPECT_EQ(inner.items[0].item(0x0008, 0x1155).text(), "1.2.3.4.1");
    EXPECT_EQ(inner.items[1].item(0x0008, 0x1155).text(), "1.2.3.4.2");
    EXPECT_EQ(inner.items[1].item(0x0008, 0x1150).text(), platform::kSecondaryCaptureImageStorage);
    const platform::DicomAttribute empty = read.item(0x0040, 0x0275);
    EXPECT_TRUE(empty.exists);
    EXPECT_TRUE(empty.isSequence());
    EXPECT_TRUE(empty.items.isEmpty());
}

TEST(DicomImage, ImportsBmpAndJpegPicturesAsSecondaryCapture)
{
    QTemporaryDir dir;
    const QImage picture = quarters(64, 48);
    const QString bmp = dir.filePath(QStringLiteral("frame.bmp"));
    const QString jpg = dir.filePath(QStringLiteral("frame.jpg"));
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    ASSERT_TRUE(picture.save(jpg, "JPEG", 95));

    // The same JPEG is imported once with the format named and once with an empty format, which
    // must still work.
    for (const auto& [path, format] :
        {std::pair {bmp, QStringLiteral("BMP")}, std::pair {jpg, QStringLiteral("JPG")}, std::pair {jpg, QString()}}) {
        DicomImage image;
        // Set before import, to show that importing keeps the modality already there.
        ASSERT_TRUE(image.add(0x0008, 0x0060, QStringLiteral("XC")).ok());
        const platform::DicomResult result = image.importFile(path, format);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_EQ(image.width(), 64);
        EXPECT_EQ(image.height(), 48);
        EXPECT_EQ(image.frameCount(), 1);
        // Three samples per pixel with photometric interpretation RGB, the colour layout the
        // import produces.
        EXPECT_EQ(image.item(0x0028, 0x0002).value(), 3);
        EXPECT_EQ(image.item(0x0028, 0x0004).text(), "RGB");
        EXPECT_EQ(image.item(0x0008, 0x0016).text(), platform::kSecondaryCaptureImageStorage);
        // Conversion Type WSD, as stamped on an imported picture.
        EXPECT_EQ(image.item(0x0008, 0x0064).text(), "WSD");
        EXPECT_EQ(image.item(0x0008, 0x0060).text(), "XC");
        const QList<QColor> colours = quarterColours(image);
        ASSERT_EQ(colours.size(), 4);
        // Only two quarters are checked here, within tolerance, because one source went through
        // JPEG.
        EXPECT_TRUE(near(colours[0], QColor(220, 30, 30))) << colours[0].name().toStdString();
        EXPECT_TRUE(near(colours[3], QColor(240, 240, 240))) << colours[3].name().toStdString();
    }
}

TEST(DicomImage, GreyPicturesStayMonochrome)
{
    // A ramp of x·7 + y whose largest value, 32·7 + 16 = 240, stays within a byte.
    QImage grey(33, 17, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = uchar(x * 7 + y);
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("grey.bmp"));
    // Saved through an indexed grey palette, so the import has to see a palette of greys as
    // monochrome.
    ASSERT_TRUE(grey.convertToFormat(QImage::Format_Indexed8).save(bmp, "BMP"));

    DicomImage image;
    ASSERT_TRUE(image.importFile(bmp, QStringLiteral("BMP")).ok());
    EXPECT_EQ(image.item(0x0028, 0x0004).text(), "MONOCHROME2");
    EXPECT_EQ(image.item(0x0028, 0x0002).value(), 1);
    // Planar Configuration is left out for single-sample pixels.
    EXPECT_FALSE(image.item(0x0028, 0x0006).exists);
    const Uint8* pixels = nullptr;
    platform::toolkitFile(const_cast<DicomImage&>(image)).getDataset()->findAndGetUint8Array(DCM_PixelData, pixels);
    ASSERT_TRUE(pixels);
    // The last pixel of the last row lies at 16·33 + 32: rows are packed at 33 bytes with no
    // BMP-style padding.
    EXPECT_EQ(pixels[16 * 33 + 32], uchar(32 * 7 + 16));
}

TEST(DicomImage, ImportFailuresAreReported)
{
    QTemporaryDir dir;
    DicomImage image;
    // Each failure type gets its own message: "not found" for a missing file and "Unsupported" for
    // an unknown format.
    EXPECT_TRUE(image.importFile(dir.filePath(QStringLiteral("missing.bmp")), QStringLiteral("BMP"))
                    .error.contains("not found"));
    const QString text = dir.filePath(QStringLiteral("notes.bmp"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    EXPECT_FALSE(image.importFile(text, QStringLiteral("BMP")).ok());
    EXPECT_TRUE(image.importFile(text, QStringLiteral("AVI")).error.contains("Unsupported"));
    EXPECT_FALSE(image.importImage(QImage()).ok());
    // None of the failed imports left pixel data behind.
    EXPECT_FALSE(image.item(0x7FE0, 0x0010).exists);
}

TEST(DicomImage, SecondaryCaptureFromTheHeaderFillerPassesTheValidator)
{
    // The test is skipped, not failed, when the DICOM validator tool is not on the PATH.
    if (QStandardPaths::findExecutable(QStringLiteral("dciodvfy")).isEmpty())
        GTEST_SKIP() << "dciodvfy (dicom3tools) is not installed";
    QTemporaryDir dir;
    DicomImage image;
    fillHeader(image);
    ASSERT_TRUE(image.importImage(quarters(320, 240)).ok());

    // The same image is written once uncompressed and once as JPEG at quality 100, and both must
    // pass the validator with matching file-meta UIDs.
    for (const QString& syntax : {platform::kExplicitVrLittleEndian, platform::kJpegExtended}) {
        const QString path = dir.filePath(syntax + QStringLiteral(".dcm"));
        const platform::DicomResult written = image.write(path, syntax, 100);
        ASSERT_TRUE(written.ok()) << written.error.toStdString();
        EXPECT_EQ(validatorErrors(path).join(QLatin1Char('\n')).toStdString(), "") << syntax.toStdString();
        EXPECT_EQ(metaText(path, DCM_TransferSyntaxUID), syntax);
        EXPECT_EQ(metaText(path, DCM_MediaStorageSOPClassUID), platform::kSecondaryCaptureImageStorage);
        EXPECT_EQ(metaText(path, DCM_MediaStorageSOPInstanceUID), image.instanceUid());

        DicomImage read;
        ASSERT_TRUE(read.read(path).ok());
        // The typed header dates and time come back in DA and TM form after a round trip through
        // the file.
        EXPECT_EQ(read.item(0x0010, 0x0030).text(), "19610704");
        EXPECT_EQ(read.item(0x0008, 0x0020).text(), "20240315");
        EXPECT_EQ(read.item(0x0008, 0x0030).text(), "1405");
        EXPECT_EQ(read.patientName(), "DELACRUZ^JUAN^SANTOS");
        EXPECT_EQ(read.studyUid(), image.studyUid());
        EXPECT_EQ(read.width(), 320);
    }
    // Writing lossy does not change the image itself.
    EXPECT_EQ(image.item(0x0028, 0x0004).text(), "RGB");
    EXPECT_FALSE(image.item(0x0028, 0x2110).exists);
}

TEST(DicomImage, JpegFileIsDecodedByDcmtkToTheRightSizeAndColours)
{
    QTemporaryDir dir;
    DicomImage image;
    fillHeader(image);
    ASSERT_TRUE(image.importImage(quarters(1920, 1080)).ok());
    const QString jpeg = dir.filePath(QStringLiteral("jpeg.dcm"));
    ASSERT_TRUE(image.write(jpeg, platform::kJpegExtended, 90).ok());

    DicomImage read;
    ASSERT_TRUE(read.read(jpeg).ok());
    // Read back, the JPEG file reports YBR_FULL_422 pixels, Lossy Image Compression "01" and the
    // JPEG method ISO_10918_1.
    EXPECT_EQ(read.item(0x0028, 0x0004).text(), "YBR_FULL_422");
    EXPECT_EQ(read.item(0x0028, 0x2110).text(), "01");
    EXPECT_EQ(read.item(0x0028, 0x2114).text(), "ISO_10918_1");
    // Decoding through DCMTK: the image written uncompressed.
    const QString plain = dir.filePath(QStringLiteral("plain.dcm"));
    // Writing with no transfer syntax must decompress the JPEG pixels that were read.
    const platform::DicomResult decoded = read.write(plain);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    DicomImage back;
    ASSERT_TRUE(back.read(plain).ok());
    EXPECT_EQ(back.width(), 1920);
    EXPECT_EQ(back.height(), 1080);
    // Decompressed, the pixels are RGB again, and each quarter keeps its colour within tolerance.
    EXPECT_EQ(back.item(0x0028, 0x0004).text(), "RGB");
    const QList<QColor> colours = quarterColours(back);
    const QList<QColor> expected = {
        QColor(220, 30, 30), QColor(30, 200, 40), QColor(20, 40, 210), QColor(240, 240, 240)};
    ASSERT_EQ(colours.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(colours[i], expected[i])) << i << " " << colours[i].name().toStdString();

    // And by DCMTK's own tool.
    if (QStandardPaths::findExecutable(QStringLiteral("dcmdjpeg")).isEmpty())
        return;
    const QString tool = dir.filePath(QStringLiteral("dcmdjpeg.dcm"));
    // QProcess::execute returns the tool's exit code, and 0 means it decoded the file.
    EXPECT_EQ(QProcess::execute(QStringLiteral("dcmdjpeg"), {jpeg, tool}), 0);
    DicomImage byTool;
    ASSERT_TRUE(byTool.read(tool).ok());
    EXPECT_EQ(byTool.width(), 1920);
    EXPECT_EQ(byTool.height(), 1080);
    EXPECT_EQ(metaText(tool, DCM_TransferSyntaxUID), platform::kExplicitVrLittleEndian);
}

TEST(DicomImage, APictureCodedOnImportIsWrittenAsTheSameJpegAndDecodesBackToIt)
{
    QTemporaryDir dir;
    // Smooth ramps, so 4:2:2 sampling adds little error; an odd width gives padded rows.
    QImage colour(37, 23, QImage::Format_RGB888);
    // Channels run x·6 up to 216, y·10 up to 220, and 128 + x − y between 106 and 164, all within
    // a byte.
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < colour.width(); ++x)
            colour.setPixel(x, y, qRgb(x * 6, y * 10, 128 + x - y));
    const struct {
        const char* name;
        QImage picture;
        const char* photometric;
    } cases[] = {
        {"colour, as captured", colour, "YBR_FULL_422"},
        {"colour of another layout", colour.convertToFormat(QImage::Format_RGB32), "YBR_FULL_422"},
        {"grey", colour.convertToFormat(QImage::Format_Grayscale8), "MONOCHROME2"},
    };
    // The pixels of a JPEG file as DCMTK decodes them.
    auto decoded = [](const QString& path) {
        DicomImage read;
        const QString plain = path + QStringLiteral(".plain");
        if (!read.read(path).ok() || !read.write(plain).ok() || !read.read(plain).ok())
            return QByteArray();
        const Uint8* pixels = nullptr;
        const unsigned long samples = read.item(0x0028, 0x0002).value().toUInt();
        platform::toolkitFile(read).getDataset()->findAndGetUint8Array(DCM_PixelData, pixels);
        return pixels ? QByteArray(reinterpret_cast<const char*>(pixels), int(read.width() * read.height() * samples))
                      : QByteArray();
    };
    // Each case codes one picture twice: importImageAsJpeg codes it on import, while importImage
    // leaves it to be coded when written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DicomImage coded, plain;
        fillHeader(coded);
        fillHeader(plain);
        ASSERT_TRUE(coded.importImageAsJpeg(c.picture, 100).ok());
        ASSERT_TRUE(plain.importImage(c.picture).ok());
        // The photometric interpretation is fixed at import time, and a 32-bit RGB layout still
        // counts as colour.
        EXPECT_EQ(coded.item(0x0028, 0x0004).text(), c.photometric);
        EXPECT_EQ(coded.item(0x0028, 0x2110).text(), "01");
        EXPECT_EQ(coded.width(), 37);

        const QString codedPath = dir.filePath(QStringLiteral("coded.dcm"));
        const QString plainPath = dir.filePath(QStringLiteral("plain.dcm"));
        ASSERT_TRUE(coded.write(codedPath, platform::kJpegExtended, 100).ok());
        ASSERT_TRUE(plain.write(plainPath, platform::kJpegExtended, 100).ok());
        EXPECT_EQ(metaText(codedPath, DCM_TransferSyntaxUID), platform::kJpegExtended);
        if (!QStandardPaths::findExecutable(QStringLiteral("dciodvfy")).isEmpty())
            EXPECT_EQ(validatorErrors(codedPath).join(QLatin1Char('\n')).toStdString(), "");

        // The same JPEG as the image coded on writing, within JPEG error of the picture.
        const QByteArray pixels = decoded(codedPath);
        // Equal decoded bytes show that both paths wrote the same JPEG data.
        EXPECT_EQ(pixels, decoded(plainPath));
        const bool grey = QByteArray(c.photometric) == "MONOCHROME2";
        // The source is brought into the decoded layout, one grey byte or three RGB bytes per
        // pixel, to compare byte by byte.
        const QImage source = c.picture.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        const int rowBytes = source.width() * (grey ? 1 : 3);
        // The decoded pixels have no row padding: 37·3 = 111 bytes a row, while a QImage row of 37
        // RGB888 pixels is padded to 112.
        ASSERT_EQ(pixels.size(), rowBytes * source.height());
        int worst = 0;
        // constScanLine skips the QImage padding that a flat index would run into.
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < rowBytes; ++x)
                worst =
                    std::max(worst, std::abs(int(uchar(pixels[y * rowBytes + x])) - int(source.constScanLine(y)[x])));
        // No byte may differ from the source by more than 8.
        EXPECT_LE(worst, 8);
    }
    DicomImage refused;
    // Quality 101 is refused, as is a null picture; test GreyJpegStaysMonochrome writes at quality
    // 0.
    EXPECT_FALSE(refused.importImageAsJpeg(colour, 101).ok());
    EXPECT_FALSE(refused.importImageAsJpeg(QImage(), 100).ok());
}

TEST(DicomImage, GreyJpegStaysMonochrome)
{
    QTemporaryDir dir;
    DicomImage image;
    ASSERT_TRUE(image.importImage(QImage(40, 30, QImage::Format_Grayscale8)).ok());
    const QString path = dir.filePath(QStringLiteral("grey.dcm"));
    // Quality 0, the low end, is still accepted.
    ASSERT_TRUE(image.write(path, platform::kJpegExtended, 0).ok());
    DicomImage read;
    ASSERT_TRUE(read.read(path).ok());
    EXPECT_EQ(read.item(0x0028, 0x0004).text(), "MONOCHROME2");
    // A grey JPEG must also decode back when written uncompressed.
    ASSERT_TRUE(read.write(dir.filePath(QStringLiteral("plain.dcm"))).ok());
}

TEST(DicomImage, MissingUidsAreGeneratedOnWriteAndKept)
{
    QTemporaryDir dir;
    DicomImage image;
    ASSERT_TRUE(image.importImage(quarters(16, 16)).ok());
    ASSERT_TRUE(image.setSeriesUid(QStringLiteral("1.2.3.99")).ok());
    // With no study UID set, it stays empty until the image is written.
    EXPECT_TRUE(image.studyUid().isEmpty());
    const QString path = dir.filePath(QStringLiteral("a.dcm"));
    ASSERT_TRUE(image.write(path).ok());
    // Writing generates the missing study and instance UIDs under the 2.25 root. The generated
    // UIDs are kept in the image, while the series UID set beforehand is kept as given.
    EXPECT_TRUE(image.studyUid().startsWith(QLatin1String("2.25.")));
    EXPECT_TRUE(image.instanceUid().startsWith(QLatin1String("2.25.")));
    EXPECT_NE(image.studyUid(), image.instanceUid());
    EXPECT_EQ(image.seriesUid(), "1.2.3.99");
    DicomImage read;
    ASSERT_TRUE(read.read(path).ok());
    EXPECT_EQ(read.studyUid(), image.studyUid());
    EXPECT_EQ(read.instanceUid(), image.instanceUid());
}

TEST(DicomImage, NonAsciiTextsAreWrittenAsUtf8)
{
    QTemporaryDir dir;
    DicomImage image;
    ASSERT_TRUE(image.importImage(quarters(8, 8)).ok());
    ASSERT_TRUE(image.setPatientName(QStringLiteral("NUÑEZ^JOSÉ")).ok());
    const QString path = dir.filePath(QStringLiteral("utf8.dcm"));
    ASSERT_TRUE(image.write(path).ok());
    DicomImage read;
    ASSERT_TRUE(read.read(path).ok());
    // Specific Character Set ISO_IR 192 declares UTF-8, so the accented name survives the file.
    EXPECT_EQ(read.item(0x0008, 0x0005).text(), "ISO_IR 192");
    EXPECT_EQ(read.patientName(), QStringLiteral("NUÑEZ^JOSÉ"));
}

TEST(DicomImage, ReadTextsAreUtf8)
{
    // A file's texts in its declared character set, or in none; each reads as UTF-8, declared so.
    struct Case {
        const char* charset;
        const char* name;
        QString read;
    };
    // A null charset writes no Specific Character Set at all.
    const Case cases[] = {
        {nullptr, "SMITH^JOHN", QStringLiteral("SMITH^JOHN")},
        {"ISO_IR 100", "NU\xD1" "EZ^JOS\xC9", QStringLiteral("NUÑEZ^JOSÉ")},
        {"ISO_IR 192", "NU\xC3\x91" "EZ", QStringLiteral("NUÑEZ")},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("texts.dcm"));
        // The file is built with DCMTK directly, so its texts stay in the bytes and character set
        // chosen for each case.
        DcmFileFormat file;
        DcmDataset* data = file.getDataset();
        ASSERT_TRUE(data->putAndInsertString(DCM_SOPClassUID, "1.2.840.10008.5.1.4.1.1.7").good());
        ASSERT_TRUE(data->putAndInsertString(DCM_SOPInstanceUID, "1.2.3.4.5").good());
        if (c.charset)
            ASSERT_TRUE(data->putAndInsertString(DCM_SpecificCharacterSet, c.charset).good());
        ASSERT_TRUE(data->putAndInsertString(DCM_PatientName, c.name).good());
        ASSERT_TRUE(file.saveFile(QFile::encodeName(path).constData(), EXS_LittleEndianExplicit).good());
        DicomImage read;
        ASSERT_TRUE(read.read(path).ok()) << c.name;
        EXPECT_EQ(read.patientName(), c.read);
        // Whatever the file declared, after reading the image holds UTF-8 text and declares ISO_IR
        // 192.
        EXPECT_EQ(read.item(0x0008, 0x0005).text(), "ISO_IR 192") << c.name;
    }
}

TEST(DicomImage, AFailedWriteLeavesNoFileBehind)
{
    QTemporaryDir dir;
    DicomImage image;
    ASSERT_TRUE(image.importImage(quarters(8, 8)).ok());
    const QString path = dir.filePath(QStringLiteral("x.dcm"));

    // Refused are an unknown transfer syntax, a quality above 100, and a folder that does not
    // exist. None may leave a file, hidden or not.
    EXPECT_FALSE(image.write(path, QStringLiteral("1.2.3.4.5"), 100).ok());
    EXPECT_FALSE(image.write(path, platform::kJpegExtended, 101).ok());
    EXPECT_FALSE(image.write(dir.filePath(QStringLiteral("no/such/folder/x.dcm"))).ok());
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());

    // An image with no SOP class cannot be written.
    DicomImage noClass;
    EXPECT_FALSE(noClass.write(path).ok());
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());

    // A folder where the file should go: the write fails and the folder's content stays as it was.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x.dcm")));
    EXPECT_FALSE(image.write(path).ok());
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

TEST(DicomImage, AWriteTheSystemCutsShortSaysWhyAndLeavesNoFile)
{
    QTemporaryDir dir;
    DicomImage image;
    ASSERT_TRUE(image.importImage(quarters(256, 256)).ok());
    // A file-size limit stands in for a full disk: the system refuses the write part-way through.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // 4096 bytes is far below the 256·256·3 = 196608 bytes of pixel data, so the write must fail
    // part-way.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const platform::DicomResult written = image.write(dir.filePath(QStringLiteral("x.dcm")));
    // The limit and signal handling are put back before any EXPECT, so a failure report is not
    // itself cut short.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_FALSE(written.ok());
    // The error has to carry the system's own message for EFBIG.
    EXPECT_TRUE(written.error.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << written.error.toStdString();
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

TEST(DicomImage, WritingAgainReplacesTheFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.dcm"));
    DicomImage big;
    ASSERT_TRUE(big.importImage(quarters(300, 300)).ok());
    ASSERT_TRUE(big.write(path).ok());
    DicomImage small;
    ASSERT_TRUE(small.importImage(quarters(10, 10)).ok());
    // A smaller JPEG write over the larger file must leave one file holding only the new image.
    ASSERT_TRUE(small.write(path, platform::kJpegExtended, 50).ok());
    EXPECT_EQ(filesIn(dir.path()), QStringList {QStringLiteral("x.dcm")});
    DicomImage read;
    ASSERT_TRUE(read.read(path).ok());
    EXPECT_EQ(read.width(), 10);
    EXPECT_EQ(read.instanceUid(), small.instanceUid());
}

TEST(DicomImage, ReadingReportsMissingAndForeignFiles)
{
    QTemporaryDir dir;
    DicomImage image;
    // Set before the failed reads, to check that they do not clear the image.
    ASSERT_TRUE(image.setPatientName(QStringLiteral("KEPT^AS^IS")).ok());
    EXPECT_TRUE(image.read(dir.filePath(QStringLiteral("absent.dcm"))).error.contains("not found"));

    const QImage picture = quarters(20, 20);
    const QString jpg = dir.filePath(QStringLiteral("photo.dcm"));
    ASSERT_TRUE(picture.save(jpg, "JPEG"));
    const QString text = dir.filePath(QStringLiteral("notes.dcm"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Patient notes, nothing DICOM about them.\n");
    file.close();
    for (const QString& path : {jpg, text}) {
        const platform::DicomResult result = image.read(path);
        // A JPEG picture and a plain text file named .dcm are both reported as not DICOM.
        EXPECT_TRUE(result.error.contains("Not a DICOM file")) << result.error.toStdString();
    }
    EXPECT_EQ(image.patientName(), "KEPT^AS^IS");
}

TEST(DicomImage, AFileCutShortIsNamedDamagedNotForeign)
{
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.dcm"));
    DicomImage written;
    ASSERT_TRUE(written.importImage(quarters(200, 200)).ok());
    ASSERT_TRUE(written.write(whole).ok());
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();

    const QString cut = dir.filePath(QStringLiteral("cut.dcm"));
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the first half of a valid file, so the DICOM preamble is there but the data ends early.
    file.write(bytes.left(bytes.size() / 2));
    file.close();
    const platform::DicomResult result = DicomImage().read(cut);
    EXPECT_TRUE(result.error.startsWith("Cannot read " + cut + ": the file is damaged or cut short"))
        << result.error.toStdString();
}

TEST(DicomImage, ReadImageOutlivesItsFile)
{
    // What may become of the file while its image is shown: the image keeps its pixels in every case.
    const std::function<bool(const QString&)> fates[] = {
        [](const QString& path) { return QFile::remove(path); },
        [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("overwritten") > 0;
        },
        [](const QString& path) {
            QFile other(path + QStringLiteral(".new"));
            return other.open(QIODevice::WriteOnly) && other.write("another file") > 0 && other.flush()
                && QFile::remove(path) && QFile::rename(other.fileName(), path);
        },
    };
    for (const auto& fate : fates) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shown.dcm"));
        DicomImage image;
        ASSERT_TRUE(image.importImage(quarters(200, 200)).ok());
        ASSERT_TRUE(image.write(path).ok());
        DicomImage read;
        ASSERT_TRUE(read.read(path).ok());
        ASSERT_TRUE(fate(path));
        // After the file's fate, the pixels are still those written, and the image can still be
        // written uncompressed and as JPEG.
        EXPECT_EQ(quarterColours(read), quarterColours(image));
        ASSERT_TRUE(read.write(dir.filePath(QStringLiteral("again.dcm"))).ok());
        DicomImage again;
        ASSERT_TRUE(again.read(dir.filePath(QStringLiteral("again.dcm"))).ok());
        EXPECT_EQ(quarterColours(again), quarterColours(image));
        ASSERT_TRUE(read.write(dir.filePath(QStringLiteral("again.jpg.dcm")), platform::kJpegExtended).ok());
    }
}

TEST(DicomImage, ImagesReadTogetherKeepTheirOwnPixelsWhateverBecomesOfTheOthers)
{
    // Small files share memory, a large one has its own: each keeps its pixels when the others are dropped and
    // more are read into the memory they leave.
    QTemporaryDir dir;
    // A different colour for each index: at i = 89 it is (178, 72, 232).
    auto colourOf = [](int i) { return QColor(i * 2, 250 - i * 2, (i * 40) % 256); };
    auto fileOf = [&dir](int i) { return dir.filePath(QStringLiteral("%1.dcm").arg(i)); };
    auto write = [&](int i) {
        // Every tenth picture, i = 9, 19 and so on, is 500×400, and the rest are 64×48.
        QImage picture(i % 10 == 9 ? QSize(500, 400) : QSize(64, 48), QImage::Format_RGB888);
        picture.fill(colourOf(i));
        DicomImage image;
        return image.importImage(picture).ok() && image.write(fileOf(i)).ok();
    };
    auto keepsItsColour = [&](const DicomImage& image, int i) {
        const QList<QColor> colours = quarterColours(image);
        return colours.size() == 4 && std::all_of(colours.begin(), colours.end(), [&](auto& c) { return c == colourOf(i); });
    };
    std::vector<std::unique_ptr<DicomImage>> read;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(write(i));
        read.push_back(std::make_unique<DicomImage>());
        ASSERT_TRUE(read.back()->read(fileOf(i)).ok());
        // Each file is deleted right after it is read, so the images must hold their pixels
        // without it.
        ASSERT_TRUE(QFile::remove(fileOf(i)));
    }
    // Dropping every second image frees memory that the next 30 reads can take.
    for (int i = 0; i < 60; i += 2)
        read[size_t(i)].reset();
    for (int i = 60; i < 90; ++i) {
        ASSERT_TRUE(write(i));
        read.push_back(std::make_unique<DicomImage>());
        ASSERT_TRUE(read.back()->read(fileOf(i)).ok());
    }
    // Only the images still held are checked, each against its own colour.
    for (int i = 0; i < 90; ++i)
        if (read[size_t(i)])
            EXPECT_TRUE(keepsItsColour(*read[size_t(i)], i)) << "image " << i;
}
