#pragma once

#include <QString>

// The text of a PDF file as poppler's pdftotext reads it (reading order, form feeds between pages); "" when the
// file cannot be read.
QString pdfText(const QString& path);
