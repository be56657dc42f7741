#pragma once

#include "platform/DateText.h"

#include <QLocale>
#include <QRegularExpression>

// A date as the program shows it under the running locale, for tests that type or expect one.
inline QString shownDate(int year, int month, int day)
{
    return datetext::text(QDate(year, month, day));
}

// A pattern for the morning or afternoon word of a capture file's time stamp, as the running locale spells it.
inline QString designatorPattern()
{
    const QLocale locale;
    return "(?:" + QRegularExpression::escape(locale.amText()) + "|" + QRegularExpression::escape(locale.pmText())
        + ")";
}
