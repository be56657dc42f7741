#pragma once

#include "platform/DateText.h"

// A date as the program shows it under the running locale, for tests that type or expect one.
inline QString shownDate(int year, int month, int day)
{
    return datetext::text(QDate(year, month, day));
}
