#pragma once

#include <QString>

// The number a text starts with, read as the stored settings and boxes were always read: leading blanks skipped,
// a sign, digits and one decimal point ("4x" gives 4, " -2.5 cm" gives -2.5); 0 when it starts with none.
double leadingNumber(const QString& text);

// A stored check box: ticked when its number rounds to 1, as the station's switches have always been read.
bool switchedOn(const QString& text);
