/*
 * Converts date column values and typed text to dates and back to the text forms the editor shows;
 * text input goes through one parser.
 */
#include "core/ops/DateText.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace datetext {

namespace {

QDate fromValue(const QVariant& value)
{
    // Date and date-time values are used directly; anything else, such as SQLite's ISO text, is
    // parsed.
    switch (value.metaType().id()) {
    case QMetaType::QDate: return value.toDate();
    case QMetaType::QDateTime: return value.toDateTime().date();
    default: return parse(value.toString());
    }
}

}

QString mdy(const QDate& date)
{
    return date.toString(QStringLiteral("MM/dd/yyyy"));
}

QString mdy(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QDate date = fromValue(value);
    // A value that is no date comes back as its text, so nothing is lost from the box.
    return date.isValid() ? mdy(date) : value.toString();
}

QString shortDate(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QDate date = fromValue(value);
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : value.toString().trimmed();
}

QDate parse(const QString& text)
{
    const QString t = text.trimmed();
    static const QRegularExpression monthDayYear(QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{4})(?:\s|$))"));
    static const QRegularExpression isoDate(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[\sT]|$))"));
    // Month/day/year is tried first, so "03/04/2024" is March 4; "3/4/2024 10:30" matches since
    // whitespace may follow, and a month of 13 gives an invalid date.
    if (const auto m = monthDayYear.match(t); m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    if (const auto m = isoDate.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Only text matching neither pattern falls back to the platform's short date form.
    return QLocale().toDate(t, QLocale::ShortFormat);
}

}
