#pragma once

#include <QString>

// The text of a PDF file as poppler's pdftotext reads it (reading order, form feeds between pages); "" when the
// file cannot be read. Ligatures such as "ﬁ" are spelt out as their letters.
QString pdfText(const QString& path);
// The same laid out as printed: the words of one printed line on one line, columns kept apart by blanks.
QString pdfLayoutText(const QString& path);
