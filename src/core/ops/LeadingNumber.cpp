/*
 * Reads the number a text starts with, and a switch built on it.
 */
#include "core/ops/LeadingNumber.h"

#include <QRegularExpression>
#include <cmath>

double leadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const auto match = number.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

bool switchedOn(const QString& text)
{
    // Ties round to even under the default mode: "0.5" is off, "1.4" on, "1.5" off.
    return std::nearbyint(leadingNumber(text)) == 1;
}
