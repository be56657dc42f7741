/*
 * Tests the text dump of DICOM attributes. Each attribute becomes a "(gggg,eeee) : " tag, then a
 * description padded or cut to 30 characters, then ": " and its value, and every line ends with
 * CRLF. The helpers build data sets through DicomDataSet::add, or straight through the DCMTK item
 * for binary data, and then split the output of DumpAttributes into lines. The cases cover Hex4,
 * values listed or summed up, binary data, sequences nested under ">" marks, and the limits
 * kMaxDumpDepth and kMaxDumpValue.
 */
#include "platform/DicomImage.h"
#include "viewer/ops/AttributeDump.h"

#include <QStringList>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <gtest/gtest.h>

using platform::DicomDataSet;

namespace {

QString pad(const QString& description)
{
    // leftJustified pads with spaces but does not cut, so this helper only matches names shorter
    // than 30 characters.
    return description.leftJustified(30);
}

QStringList dumpLines(const QList<platform::DicomAttribute>& attributes)
{
    QString text;
    DumpAttributes(text, QString(), attributes);
    EXPECT_TRUE(text.endsWith("\r\n"));
    QStringList lines = text.split("\r\n");
    // Every line ends with CRLF, so the split leaves an empty last piece; dropping it leaves one
    // entry per dumped line.
    lines.removeLast();
    return lines;
}

DicomDataSet item(quint16 group, quint16 element, const QString& value)
{
    DicomDataSet set;
    EXPECT_TRUE(set.add(group, element, value).ok());
    return set;
}

}

TEST(AttributeDump, Hex4CoversTheWhole16BitRange)
{
    const struct {
        quint16 value;
        const char* text;
    } cases[] = {{0, "0000"}, {0x10, "0010"}, {0x7FE0, "7FE0"}, {0x8000, "8000"}, {0xFFFF, "FFFF"}, {0xabc, "0ABC"}};
    for (const auto& c : cases)
        EXPECT_EQ(Hex4(c.value), c.text);
}

TEST(AttributeDump, LinesHaveTheTagThePaddedDescriptionAndTheValue)
{
    DicomDataSet set;
    ASSERT_TRUE(set.add(0x0010, 0x0010, "Doe^Jane").ok());
    ASSERT_TRUE(set.add(0x0004, 0x1142, "ISO_IR 100").ok());
    const Uint8 pixels[64] = {1};
    // Pixel data is put through DCMTK directly, and its dump shows the words "Pixel data" rather
    // than the bytes.
    ASSERT_TRUE(set.dcmItem().putAndInsertUint8Array(DCM_PixelData, pixels, 64).good());
    const QStringList lines = dumpLines(set.attributes());
    ASSERT_EQ(lines.size(), 3);
    // The lines come out in tag order (0004, 0010, 7FE0), not in the order the attributes were
    // added; "SpecificCharacterSetOfFileSetD" is exactly 30 characters.
    EXPECT_EQ(lines[0], "(0004,1142) : SpecificCharacterSetOfFileSetD: ISO_IR 100") << "a 44-letter name is cut to 30";
    EXPECT_EQ(lines[1], "(0010,0010) : " + pad("PatientName") + ": Doe^Jane");
    EXPECT_EQ(lines[2], "(7FE0,0010) : " + pad("PixelData") + ": Pixel data");
}

TEST(AttributeDump, ManyValuesAreListedUpTo33AndSummedUpBeyond)
{
    QStringList values;
    for (int i = 0; i < 33; ++i)
        values << QStringLiteral("V%1").arg(i);
    DicomDataSet listed, summed, binary;
    ASSERT_TRUE(listed.add(0x0008, 0x0008, values).ok());
    // 34 values, one more than the listed case.
    ASSERT_TRUE(summed.add(0x0008, 0x0008, values + QStringList {"V33"}).ok());
    const Uint8 bytes[100] = {2};
    ASSERT_TRUE(binary.dcmItem().putAndInsertUint8Array(DCM_EncapsulatedDocument, bytes, 100).good());

    const QStringList full = dumpLines(listed.attributes());
    ASSERT_EQ(full.size(), 2);
    EXPECT_EQ(full[0], "(0008,0008) : " + pad("ImageType") + ": Multiple values :");
    // The continuation line is indented by 14 spaces, the width of "(0008,0008) : ".
    EXPECT_EQ(full[1], QString(14, ' ') + values.join(" : "));
    // These 34 values are summed up as "Array of 33 elements", and the 100 bytes below as "Array
    // of 99 elements".
    EXPECT_EQ(dumpLines(summed.attributes()).value(1), QString(14, ' ') + "Array of 33 elements");
    EXPECT_EQ(dumpLines(binary.attributes()).value(1), QString(14, ' ') + "Array of 99 elements");
}

TEST(AttributeDump, SequencesNestWithSeparators)
{
    DicomDataSet inner = item(0x0008, 0x1150, "1.2.3");
    ASSERT_TRUE(inner.add(0x0008, 0x1140, QList<DicomDataSet> {item(0x0008, 0x1155, "1.2.4")}).ok());
    DicomDataSet top;
    ASSERT_TRUE(top.add(0x0008, 0x1115, QList<DicomDataSet> {inner, item(0x0020, 0x0010, "S2")}).ok());
    // Even an empty sequence prints its header and one separator.
    ASSERT_TRUE(top.add(0x0008, 0x1140, QList<DicomDataSet> {}).ok());

    // Each level adds a ">" before the tag, and each item is closed by a separator at the inner
    // level; inside an item, 1140 comes before 1150 even though it was added later.
    const QStringList expected = {
        "(0008,1115) : " + pad("ReferencedSeriesSequence") + ": Sequence of 2 items:",
        ">---------------",
        ">(0008,1140) : " + pad("ReferencedImageSequence") + ": Sequence of 1 items:",
        ">>---------------",
        ">>(0008,1155) : " + pad("ReferencedSOPInstanceUID") + ": 1.2.4",
        ">>---------------",
        ">(0008,1150) : " + pad("ReferencedSOPClassUID") + ": 1.2.3",
        ">---------------",
        ">(0020,0010) : " + pad("StudyID") + ": S2",
        ">---------------",
        "(0008,1140) : " + pad("ReferencedImageSequence") + ": Sequence of 0 items:",
        ">---------------",
    };
    EXPECT_EQ(dumpLines(top.attributes()), expected);
}

TEST(AttributeDump, HostileNestingAndLongValuesAreCut)
{
    DicomDataSet deepest = item(0x0020, 0x0010, "bottom");
    for (int level = 0; level < kMaxDumpDepth + 10; ++level) {
        DicomDataSet outer;
        ASSERT_TRUE(outer.add(0x0008, 0x1115, QList<DicomDataSet> {deepest}).ok());
        deepest = outer;
    }
    const QStringList nested = dumpLines(deepest.attributes());
    for (const QString& line : nested)
        EXPECT_LE(line.indexOf('('), kMaxDumpDepth + 1) << line.toStdString();
    EXPECT_FALSE(nested.join('\n').contains("bottom"));
    EXPECT_TRUE(nested.join('\n').contains("nested too deeply"));

    DicomDataSet longText;
    ASSERT_TRUE(longText.add(0x0010, 0x4000, QString(5000, 'x')).ok());
    const QStringList lines = dumpLines(longText.attributes());
    ASSERT_EQ(lines.size(), 1);
    // 5000 characters are cut to kMaxDumpValue, followed by "...".
    EXPECT_EQ(lines[0], "(0010,4000) : " + pad("PatientComments") + ": " + QString(kMaxDumpValue, 'x') + "...");
}
