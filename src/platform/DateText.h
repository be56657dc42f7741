#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// The program's one form of a date as text: the platform's short date form with a four-digit year ("3/15/2024"
// in the United States, "15/03/2024" in Britain, "15.03.2024" in Germany). Every box, grid and printout shows
// dates in this form and every date typed or read back is read by parse(), so what the program writes it can
// always read again. Dates reach the database and DICOM as values, never as this text.
namespace datetext {

// The form's pattern in the current locale.
QString format();
// A date in the one form; "" for a null date.
QString text(const QDate& date);
// A date column's value (a date from PostgreSQL, ISO text from SQLite) in the one form; a null value gives "", a
// text that is no date comes back as it stands.
QString text(const QVariant& value);
// A date column's value as a date; null when it holds none.
QDate fromValue(const QVariant& value);
// The date a text holds: the one form or ISO year-month-day, a time of day may follow. Null when the text holds no
// date, or a year of fewer than four digits (which would be a guess about its century).
QDate parse(const QString& text);

}
