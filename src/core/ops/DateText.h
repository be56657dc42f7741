#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// Dates as the study records show them. The editor's boxes hold month/day/year text; date columns come back
// from PostgreSQL as dates and from SQLite as ISO text.
namespace datetext {

// "MM/DD/YYYY", the form of the order date box.
QString mdy(const QDate& date);
// A date column's value as "MM/DD/YYYY"; a null value gives "", a text that is no date comes back unchanged.
QString mdy(const QVariant& value);
// A date column's value in the platform's short date form; a null value gives "".
QString shortDate(const QVariant& value);
// The date at the start of a text: month/day/year (a time may follow), ISO year-month-day, or the platform's
// short date form. Invalid when the text holds no date.
QDate parse(const QString& text);

}
