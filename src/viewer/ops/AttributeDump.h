#pragma once

#include "platform/DicomImage.h"

#include <QList>
#include <QString>

// The group or element of a tag as four upper-case hexadecimal digits.
QString Hex4(quint16 value);

// Appends one line per attribute, in the collection's order, to text:
// prefix "(GGGG,EEEE) : " description cut or padded to 30 ": " value, lines ending in CR LF. Pixel data is named,
// never printed; a sequence lists its items between separator lines with the prefix lengthened by ">"; more than 33
// values give "Array of n elements". Nesting deeper than kMaxDumpDepth and values longer than kMaxDumpValue
// characters are cut, so a hostile file cannot exhaust the stack or memory.
void DumpAttributes(QString& text, const QString& prefix, const QList<platform::DicomAttribute>& attributes);

inline constexpr int kMaxDumpDepth = 16;
inline constexpr int kMaxDumpValue = 1024;
