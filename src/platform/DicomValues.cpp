/*
 * Converts between Qt values and DCMTK elements, one attribute at a time. Writing goes through
 * add. refuseMeta first rejects file-header and unknown tags. The element is then made from the
 * dictionary, and its value becomes backslash-joined text via valueTexts, which normalises dates
 * and times through convert and checks UIDs and per-VR lengths. Last, insert hands the element to
 * the item. Reading goes through read and readAll, whose readElement turns each element into a
 * DicomAttribute of numbers, texts, raw bytes or nested DicomDataSets. hasNonAsciiText walks
 * sequences recursively for string bytes above 0x7F.
 */
#include "platform/DicomValues.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>

namespace platform::dicomvalues {

namespace {

// Group 0x10 with element 0x20 gives "(0010,0020)". toUpper capitalises the hex digits.
QString tagText(quint16 group, quint16 element)
{
    return QStringLiteral("(%1,%2)")
        .arg(group, 4, 16, QLatin1Char('0'))
        .arg(element, 4, 16, QLatin1Char('0'))
        .toUpper();
}

// QDate refuses impossible values such as month 13 or a 30th day in month 2, and those give an
// empty string.
QString dicomDate(int year, int month, int day)
{
    if (!QDate(year, month, day).isValid())
        return {};
    return QStringLiteral("%1%2%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// One date, not a range.
QString singleDate(const QString& text)
{
    // Three forms are accepted: YYYYMMDD, YYYY-M-D, and M/D/YYYY with the month first.
    static const QRegularExpression dicom(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    if (auto m = dicom.match(text); m.hasMatch())
        return dicomDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (auto m = iso.match(text); m.hasMatch())
        return dicomDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (auto m = us.match(text); m.hasMatch())
        return dicomDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    return {};
}

QString singleTime(const QString& text)
{
    // The DICOM form is HH, HHMM, HHMMSS or HHMMSS.ffffff. The clock form is H:MM, optionally with
    // :SS and a fraction, and an optional AM or PM.
    static const QRegularExpression dicom(QStringLiteral("^(\\d{2})(?:(\\d{2})(?:(\\d{2})(\\.\\d{1,6})?)?)?$"));
    static const QRegularExpression clock(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(\\.\\d{1,6})?)?\\s*([AaPp]\\.?[Mm]\\.?)?$"));
    QRegularExpressionMatch m = dicom.match(text);
    bool twelveHour = false;
    bool pm = false;
    if (!m.hasMatch()) {
        m = clock.match(text);
        if (!m.hasMatch())
            return {};
        twelveHour = !m.captured(5).isEmpty();
        pm = twelveHour && m.captured(5).at(0).toUpper() == QLatin1Char('P');
    }
    int hour = m.captured(1).toInt();
    if (twelveHour) {
        if (hour < 1 || hour > 12)
            return {};
        // 12 AM becomes 00, 12 PM stays 12 and 3 PM becomes 15.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    if (hour > 23)
        return {};
    // Parts are appended only as far as they are given, so "9:30" gives "0930" and "14" stays
    // "14". A fraction is kept as typed, dot included.
    QString result = QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
    if (m.captured(2).isEmpty())
        return result;
    if (m.captured(2).toInt() > 59)
        return {};
    result += m.captured(2);
    if (m.captured(3).isEmpty())
        return result;
    // DICOM allows a leap second.
    if (m.captured(3).toInt() > 60)
        return {};
    return result + m.captured(3) + m.captured(4);
}

// A range "A-B", "A-" or "-B" of values in DICOM form; a single value otherwise.
std::optional<QString> convert(const QString& text, QString (*single)(const QString&))
{
    // Empty text gives an engaged empty string, meaning no value. std::nullopt means the text
    // could not be parsed.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    // The whole text is tried as one value first, so an ISO date with dashes is taken whole before
    // any split into a range.
    if (QString one = single(trimmed); !one.isEmpty())
        return one;
    const int dash = trimmed.indexOf(QLatin1Char('-'));
    // Splitting needs exactly one dash, so a range of dash-separated dates is refused, and so is
    // "-" on its own.
    if (dash < 0 || trimmed.indexOf(QLatin1Char('-'), dash + 1) >= 0 || trimmed.size() == 1)
        return std::nullopt;
    const QString from = trimmed.left(dash).trimmed();
    const QString to = trimmed.mid(dash + 1).trimmed();
    const QString first = from.isEmpty() ? QString() : single(from);
    const QString last = to.isEmpty() ? QString() : single(to);
    if ((!from.isEmpty() && first.isEmpty()) || (!to.isEmpty() && last.isEmpty()))
        return std::nullopt;
    // An open end stays empty, so "-B" becomes "-" followed by B in DICOM form.
    return first + QLatin1Char('-') + last;
}

// Turns one QVariant into DICOM text. Date and time types use DICOM layout, and every other type
// uses toString.
QString numberText(const QVariant& value, DcmEVR vr)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // DS holds at most 16 characters.
        if (vr == EVR_DS) {
            // Fewer significant digits are tried until the text fits. For 1/3, 15 digits give
            // "0.333333333333333" (17 characters) and 14 digits give 16 characters, which is
            // returned.
            for (int precision = 15; precision > 0; --precision) {
                const QString text = QString::number(number, 'g', precision);
                if (text.size() <= 16)
                    return text;
            }
        }
        // Other VRs keep 17 significant digits, enough to read the double back unchanged.
        return QString::number(number, 'g', 17);
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyyMMdd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HHmmss"));
    case QMetaType::QDateTime:
        // A QDateTime is cut down to what the VR holds: the date for DA, the time for TM, both
        // otherwise.
        return value.toDateTime().toString(vr == EVR_DA ? QStringLiteral("yyyyMMdd")
                : vr == EVR_TM                          ? QStringLiteral("HHmmss")
                                                        : QStringLiteral("yyyyMMddHHmmss"));
    default:
        return value.toString();
    }
}

// VRs whose value is kept as raw bytes rather than text, on both the read and the write path.
bool isBinaryVr(DcmEVR vr)
{
    switch (vr) {
    case EVR_OB:
    case EVR_OW:
    case EVR_OF:
    case EVR_OD:
    case EVR_OL:
    case EVR_OV:
    case EVR_UN:
    case EVR_ox:
    case EVR_px:
    case EVR_pixelSQ:
    case EVR_UNKNOWN:
    case EVR_UNKNOWN2B:
        return true;
    default:
        return false;
    }
}

bool isValidUid(const QString& uid)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    return uid.size() <= 64 && form.match(uid).hasMatch();
}

// The most characters one value of a text VR holds (a person name: each of its component groups); 0 for no
// limit that matters here.
int longestValue(DcmEVR vr)
{
    switch (vr) {
    case EVR_AS:
        return 4;
    case EVR_IS:
        return 12;
    case EVR_AE:
    case EVR_CS:
    case EVR_DS:
    case EVR_SH:
        return 16;
    case EVR_LO:
    case EVR_PN:
        return 64;
    case EVR_ST:
        return 1024;
    case EVR_LT:
        return 10240;
    default:
        return 0;
    }
}

bool fits(const QString& text, DcmEVR vr)
{
    const int longest = longestValue(vr);
    if (longest == 0)
        return true;
    const QStringList parts = vr == EVR_PN ? text.split(QLatin1Char('=')) : QStringList {text};
    // Each text here is a single value, since multiple values were split earlier. Length counts
    // QString characters.
    return std::all_of(parts.begin(), parts.end(), [longest](const QString& part) { return part.size() <= longest; });
}

// The texts of all values, converted to the attribute's form; an error text when one does not fit.
std::optional<QStringList> valueTexts(const QVariant& value, DcmEVR vr, bool checkLength, QString* error)
{
    QStringList texts;
    // A string list is taken as it is and each variant in a list is converted. Any other single
    // value is converted and split on backslashes.
    if (value.typeId() == QMetaType::QStringList) {
        texts = value.toStringList();
    } else if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& v : value.toList())
            texts << numberText(v, vr);
    } else if (value.isValid() && !value.isNull()) {
        const QString text = numberText(value, vr);
        // Texts of one value only may hold a backslash.
        if (vr == EVR_LT || vr == EVR_ST || vr == EVR_UT || vr == EVR_UR)
            texts << text;
        else if (!text.isEmpty())
            texts = text.split(QLatin1Char('\\'));
    }
    for (QString& text : texts) {
        // Dates and times are converted instead of length-checked, and a UID is trimmed and
        // checked for form. Only the other VRs get the length check.
        if (vr == EVR_DA || vr == EVR_TM) {
            const std::optional<QString> converted = vr == EVR_DA ? toDicomDate(text) : toDicomTime(text);
            if (!converted) {
                *error = (vr == EVR_DA ? QStringLiteral("Not a date: \"%1\"") : QStringLiteral("Not a time: \"%1\""))
                             .arg(text);
                return std::nullopt;
            }
            text = *converted;
        } else if (vr == EVR_UI) {
            text = text.trimmed();
            if (!text.isEmpty() && !isValidUid(text)) {
                *error = QStringLiteral("Not a valid UID: \"%1\"").arg(text);
                return std::nullopt;
            }
        } else if (checkLength && !fits(text, vr)) {
            *error = QStringLiteral("\"%1\" is longer than the %2 characters a %3 value holds")
                         .arg(text)
                         .arg(longestValue(vr))
                         .arg(QString::fromLatin1(DcmVR(vr).getVRName()));
            return std::nullopt;
        }
    }
    return texts;
}

// Reads one value as normalised text, decoded as UTF-8. Integer VRs become qlonglong, FL and FD
// become double, and everything else stays a string.
QVariant valueOf(DcmElement& element, unsigned long pos, DcmEVR vr)
{
    OFString text;
    if (element.getOFString(text, pos, OFTrue).bad())
        return {};
    const QString value = QString::fromUtf8(text.c_str(), int(text.size()));
    switch (vr) {
    case EVR_US:
    case EVR_SS:
    case EVR_UL:
    case EVR_SL:
    case EVR_SV:
    case EVR_UV:
    case EVR_xs:
    case EVR_lt:
        // toLongLong gives 0 for text that is not a number.
        return value.toLongLong();
    case EVR_FL:
    case EVR_FD:
        return value.toDouble();
    default:
        return value;
    }
}

// Gives the dictionary's VR and name for the tag. exists keeps its default, which is how read
// reports a missing attribute.
DicomAttribute describe(quint16 group, quint16 element)
{
    DicomAttribute attribute;
    attribute.group = group;
    attribute.element = element;
    DcmTag tag(group, element);
    attribute.vr = QString::fromLatin1(tag.getVRName());
    attribute.description = QString::fromLatin1(tag.getTagName());
    return attribute;
}

DicomAttribute readElement(DcmElement& element)
{
    const DcmTagKey key = element.getTag().getXTag();
    DicomAttribute attribute = describe(key.getGroup(), key.getElement());
    attribute.exists = true;
    const DcmEVR vr = element.ident();
    // The element's own VR replaces the dictionary's, since the two can differ.
    attribute.vr = QString::fromLatin1(DcmVR(vr).getVRName());
    if (vr == EVR_SQ) {
        auto& sequence = static_cast<DcmSequenceOfItems&>(element);
        // Each item is wrapped as a DicomDataSet and appended in order.
        for (unsigned long i = 0; i < sequence.card(); ++i)
            attribute.items << DicomDataSet(*sequence.getItem(i));
        return attribute;
    }
    // Pixels are read through the image, never copied into a value.
    if (key.getGroup() == 0x7FE0)
        return attribute;
    if (isBinaryVr(vr)) {
        Uint8* bytes = nullptr;
        // A binary value becomes one QByteArray covering the element's whole length.
        if (element.getUint8Array(bytes).good() && bytes)
            attribute.values << QByteArray(reinterpret_cast<const char*>(bytes), int(element.getLength()));
        return attribute;
    }
    // Text and numeric VRs give one entry per value, as many as the element's VM.
    const unsigned long count = element.getVM();
    for (unsigned long pos = 0; pos < count; ++pos)
        attribute.values << valueOf(element, pos, vr);
    return attribute;
}

// On success the item owns the element, replacing any element with the same tag. On failure the
// element is deleted here, so the caller must not touch it afterwards.
DicomResult insert(DcmItem& item, DcmElement* element, quint16 group, quint16 elementNumber)
{
    const OFCondition status = item.insert(element, OFTrue);
    if (status.bad()) {
        delete element;
        return DicomResult::failure(
            QStringLiteral("Cannot set %1: %2").arg(tagText(group, elementNumber), QString::fromLatin1(status.text())));
    }
    return {};
}

DicomResult refuseMeta(quint16 group, quint16 element)
{
    if (group == 0x0002)
        return DicomResult::failure(QStringLiteral("%1 belongs to the file header, which is written with the file")
                                        .arg(tagText(group, element)));
    // Tags the dictionary does not know report EVR_UNKNOWN and are refused.
    if (DcmTag(group, element).getEVR() == EVR_UNKNOWN)
        return DicomResult::failure(QStringLiteral("%1 is not in the DICOM dictionary").arg(tagText(group, element)));
    return {};
}

}

std::optional<QString> toDicomDate(const QString& text)
{
    return convert(text, singleDate);
}

std::optional<QString> toDicomTime(const QString& text)
{
    return convert(text, singleTime);
}

DicomResult add(DcmItem& item, quint16 group, quint16 element, const QVariant& value)
{
    if (DicomResult refused = refuseMeta(group, element); !refused.ok())
        return refused;
    DcmElement* created = DcmItem::newDicomElement(DcmTagKey(group, element));
    if (!created)
        return DicomResult::failure(QStringLiteral("Cannot create %1").arg(tagText(group, element)));
    // The unique_ptr frees the element on every early return. Ownership passes out only into
    // insert.
    std::unique_ptr<DcmElement> owned(created);
    const DcmEVR vr = created->ident();
    if (vr == EVR_SQ) {
        // A sequence tag with a non-empty scalar value is refused. Otherwise an empty sequence is
        // inserted.
        if (value.isValid() && !value.isNull() && !value.toString().isEmpty())
            return DicomResult::failure(
                QStringLiteral("%1 is a sequence: it takes a list of data sets").arg(tagText(group, element)));
        return insert(item, owned.release(), group, element);
    }

    OFCondition status;
    // Raw bytes are used only for a binary VR given a QByteArray. Any other value type goes
    // through text conversion.
    if (isBinaryVr(vr) && value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        status = created->putUint8Array(reinterpret_cast<const Uint8*>(bytes.constData()), Uint32(bytes.size()));
    } else {
        QString error;
        // The Referenced File ID of an image names its own file here, longer than a CS value may be: the image
        // list and the viewer match their rows by it.
        const bool checkLength = !(group == 0x0004 && element == 0x1500);
        const std::optional<QStringList> texts = valueTexts(value, vr, checkLength, &error);
        if (!texts)
            return DicomResult::failure(QStringLiteral("%1: %2").arg(tagText(group, element), error));
        // Multiple values are joined with the DICOM backslash separator and stored as UTF-8.
        const QByteArray joined = texts->join(QLatin1Char('\\')).toUtf8();
        status = created->putOFStringArray(OFString(joined.constData(), size_t(joined.size())));
    }
    if (status.bad())
        return DicomResult::failure(
            QStringLiteral("Cannot set %1 to \"%2\": %3")
                .arg(tagText(group, element), value.toString(), QString::fromLatin1(status.text())));
    return insert(item, owned.release(), group, element);
}

// Copies each DicomDataSet's item into a new sequence. On a failed insert, the copy and the
// sequence are both freed by their unique_ptrs.
DicomResult add(DcmItem& item, quint16 group, quint16 element, const QList<DicomDataSet>& items)
{
    if (DicomResult refused = refuseMeta(group, element); !refused.ok())
        return refused;
    if (DcmTag(group, element).getEVR() != EVR_SQ)
        return DicomResult::failure(QStringLiteral("%1 is not a sequence").arg(tagText(group, element)));
    auto sequence = std::make_unique<DcmSequenceOfItems>(DcmTag(group, element));
    for (const DicomDataSet& dataSet : items) {
        auto copy = std::make_unique<DcmItem>(dataSet.dcmItem());
        if (sequence->insert(copy.get()).bad())
            return DicomResult::failure(QStringLiteral("Cannot add an item to %1").arg(tagText(group, element)));
        // The sequence now owns the copy, so the unique_ptr lets go of it.
        copy.release();
    }
    return insert(item, sequence.release(), group, element);
}

// Searches the top level only. A missing attribute returns the dictionary description with exists
// left unset.
DicomAttribute read(const DcmItem& item, quint16 group, quint16 element)
{
    DcmElement* found = nullptr;
    // DCMTK's look-ups are not const, though they change nothing.
    if (const_cast<DcmItem&>(item).findAndGetElement(DcmTagKey(group, element), found, OFFalse).good() && found)
        return readElement(*found);
    return describe(group, element);
}

// Returns one attribute per top-level element, in item order. Nested items come through each
// attribute's items.
QList<DicomAttribute> readAll(const DcmItem& item)
{
    auto& items = const_cast<DcmItem&>(item);
    QList<DicomAttribute> attributes;
    for (unsigned long i = 0; i < items.card(); ++i)
        attributes << readElement(*items.getElement(i));
    return attributes;
}

// Recurses into every sequence item, so a non-ASCII byte at any depth is found.
bool hasNonAsciiText(const DcmItem& item)
{
    auto& items = const_cast<DcmItem&>(item);
    for (unsigned long i = 0; i < items.card(); ++i) {
        DcmElement* element = items.getElement(i);
        if (element->ident() == EVR_SQ) {
            auto* sequence = static_cast<DcmSequenceOfItems*>(element);
            for (unsigned long j = 0; j < sequence->card(); ++j) {
                if (hasNonAsciiText(*sequence->getItem(j)))
                    return true;
            }
        } else if (element->isaString()) {
            OFString text;
            // All values of a string element are read as one text. Any byte from 0x80 up counts as
            // non-ASCII.
            element->getOFStringArray(text);
            for (char c : text) {
                if (static_cast<unsigned char>(c) >= 0x80)
                    return true;
            }
        }
    }
    return false;
}

}
