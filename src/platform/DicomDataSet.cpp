/*
 * Wraps one DcmItem that each data set owns alone, so copying one always deep-copies its item,
 * while moving swaps items so that neither side is left without one. Adding and reading attributes
 * go to dicomvalues. DicomAttribute holds an attribute's values and gives them back as one value,
 * as a single item, or as text.
 */
#include "platform/DicomImage.h"
#include "platform/DicomValues.h"

#include <dcmtk/dcmdata/dcitem.h>

namespace platform {

DicomDataSet::DicomDataSet() : m_item(std::make_unique<DcmItem>()) {}

DicomDataSet::DicomDataSet(const DcmItem& item) : m_item(std::make_unique<DcmItem>(item)) {}

DicomDataSet::~DicomDataSet() = default;

// A deep copy through DcmItem's copy constructor.
DicomDataSet::DicomDataSet(const DicomDataSet& other) : m_item(std::make_unique<DcmItem>(*other.m_item)) {}

DicomDataSet& DicomDataSet::operator=(const DicomDataSet& other)
{
    if (this != &other)
        m_item = std::make_unique<DcmItem>(*other.m_item);
    return *this;
}

// A moved-from data set is empty again, never without its item.
DicomDataSet::DicomDataSet(DicomDataSet&& other) noexcept : m_item(std::make_unique<DcmItem>())
{
    m_item.swap(other.m_item);
}

DicomDataSet& DicomDataSet::operator=(DicomDataSet&& other) noexcept
{
    // The moved-from side receives this side's old item, so it still holds one.
    m_item.swap(other.m_item);
    return *this;
}

DicomResult DicomDataSet::add(quint16 group, quint16 element, const QVariant& value)
{
    return dicomvalues::add(*m_item, group, element, value);
}

DicomResult DicomDataSet::add(quint16 group, quint16 element, const QList<DicomDataSet>& items)
{
    return dicomvalues::add(*m_item, group, element, items);
}

DicomAttribute DicomDataSet::item(quint16 group, quint16 element) const
{
    return dicomvalues::read(*m_item, group, element);
}

QList<DicomAttribute> DicomDataSet::attributes() const
{
    return dicomvalues::readAll(*m_item);
}

QVariant DicomAttribute::value() const
{
    if (values.isEmpty())
        return {};
    // One value comes back as itself and several as a QVariantList.
    if (values.size() == 1)
        return values.first();
    return values;
}

QVariant DicomAttribute::valueItem(int index) const
{
    // An index out of range gives a null QVariant.
    return values.value(index);
}

QString DicomAttribute::text() const
{
    QStringList texts;
    for (const QVariant& v : values)
        texts << v.toString();
    // Values are joined with a backslash, DICOM's separator for multiple values.
    return texts.join(QLatin1Char('\\'));
}

}
