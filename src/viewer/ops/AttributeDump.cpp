/*
 * Builds a text listing of DICOM attributes by appending to a caller's string, one line per
 * attribute. DumpAttributes starts dump at depth 0. dump writes each tag and its description, then
 * passes sequences to dumpSequence, which calls dump again for each item with the prefix
 * lengthened by ">" and the depth raised by one. Other attributes go to valueTexts, which turns at
 * most a set number of values into text but still reports how many there are in all.
 */
#include "viewer/ops/AttributeDump.h"

namespace {

const QString kEndOfLine = QStringLiteral("\r\n");
constexpr int kDescriptionWidth = 30;
// A value list is printed in full while its count minus one is at most 32, so up to 33 values.
// Longer lists give only a count.
constexpr int kListedUpperBound = 32;

QString shortened(QString value)
{
    // A 2000-character value becomes its first 1024 characters plus "...", 1027 characters in all.
    if (value.size() > kMaxDumpValue) {
        value.truncate(kMaxDumpValue);
        value += QStringLiteral("...");
    }
    return value;
}

// The values of an attribute one by one: a binary value counts each of its bytes.
QStringList valueTexts(const platform::DicomAttribute& attribute, int limit, int& count)
{
    QStringList texts;
    // A lone byte-array value counts its bytes as its values, so count is the byte length and at
    // most limit bytes are printed, each as a decimal number.
    if (attribute.values.size() == 1 && attribute.values.first().typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = attribute.values.first().toByteArray();
        count = int(bytes.size());
        for (int i = 0; i < count && i < limit; ++i)
            texts << QString::number(uchar(bytes[i]));
        return texts;
    }
    count = int(attribute.values.size());
    for (int i = 0; i < count && i < limit; ++i)
        texts << shortened(attribute.values[i].toString());
    return texts;
}

void dump(QString& text, const QString& prefix, const QList<platform::DicomAttribute>& attributes, int depth);

void dumpSequence(QString& text, const QString& prefix, const platform::DicomAttribute& attribute, int depth)
{
    text += QStringLiteral("Sequence of %1 items:").arg(attribute.items.size()) + kEndOfLine;
    const QString separator = prefix + QStringLiteral(">---------------") + kEndOfLine;
    // The depth check follows the "Sequence of n items" line, so a sequence nested too deeply
    // still reports its size. Stopping here bounds the recursion between dump and dumpSequence.
    if (depth >= kMaxDumpDepth) {
        text += prefix + QStringLiteral(">(nested too deeply, not listed)") + kEndOfLine;
        return;
    }
    for (const platform::DicomDataSet& item : attribute.items) {
        text += separator;
        dump(text, prefix + QLatin1Char('>'), item.attributes(), depth + 1);
    }
    text += separator;
}

void dump(QString& text, const QString& prefix, const QList<platform::DicomAttribute>& attributes, int depth)
{
    for (const platform::DicomAttribute& attribute : attributes) {
        text += prefix + QLatin1Char('(') + Hex4(attribute.group) + QLatin1Char(',') + Hex4(attribute.element)
            + QStringLiteral(") : ") + attribute.description.left(kDescriptionWidth).leftJustified(kDescriptionWidth)
            + QStringLiteral(": ");
        if (attribute.group == 0x7FE0) {
            text += QStringLiteral("Pixel data") + kEndOfLine;
        } else if (attribute.isSequence()) {
            dumpSequence(text, prefix, attribute, depth);
        } else {
            int count = 0;
            // Asking for one more than kListedUpperBound turns every value that may be joined into
            // text, while count still receives the full number.
            const QStringList values = valueTexts(attribute, kListedUpperBound + 1, count);
            // With no values, count is 0 and values.value(0) gives an empty string, so the line
            // ends right after ": ".
            if (count <= 1) {
                text += values.value(0) + kEndOfLine;
            } else {
                text += QStringLiteral("Multiple values :") + kEndOfLine + QString(14, QLatin1Char(' '));
                // 40 values give upperBound 39, which is above 32, so the line reads "Array of 39
                // elements". 33 values give 32, so all 33 are joined with " : ".
                const int upperBound = count - 1;
                text += upperBound <= kListedUpperBound ? values.join(QStringLiteral(" : "))
                                                        : QStringLiteral("Array of %1 elements").arg(upperBound);
                text += kEndOfLine;
            }
        }
    }
}

}

QString Hex4(quint16 value)
{
    // 0x7fe0 gives "7FE0" and 16 gives "0010", padded with zeros to four digits.
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

void DumpAttributes(QString& text, const QString& prefix, const QList<platform::DicomAttribute>& attributes)
{
    dump(text, prefix, attributes, 0);
}
