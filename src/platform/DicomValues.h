#pragma once

#include "platform/DicomImage.h"

#include <optional>

// Internal to the toolkit layer: values in and out of DCMTK items.
namespace platform::dicomvalues {

// A date text as DICOM DA (YYYYMMDD, or a range of such); nothing when the text is no date.
std::optional<QString> toDicomDate(const QString& text);
// A time text as DICOM TM (hh, hhmm, hhmmss[.f], or a range of such); nothing when the text is no time.
std::optional<QString> toDicomTime(const QString& text);

DicomResult add(DcmItem& item, quint16 group, quint16 element, const QVariant& value);
DicomResult add(DcmItem& item, quint16 group, quint16 element, const QList<DicomDataSet>& items);
DicomAttribute read(const DcmItem& item, quint16 group, quint16 element);
QList<DicomAttribute> readAll(const DcmItem& item);

// True when a text attribute of the item or its sequences holds a byte outside ASCII.
bool hasNonAsciiText(const DcmItem& item);

}
