#include "platform/DateText.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace datetext {

QString format()
{
    QString pattern = QLocale().dateFormat(QLocale::ShortFormat);
    // A two-digit year becomes four; a pattern that already has four keeps them.
    static const QRegularExpression years(QStringLiteral("y+"));
    pattern.replace(years, QStringLiteral("yyyy"));
    return pattern;
}

QString text(const QDate& date)
{
    return date.isValid() ? QLocale().toString(date, format()) : QString();
}

QString text(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QDate date = fromValue(value);
    return date.isValid() ? text(date) : value.toString();
}

QDate fromValue(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate: return value.toDate();
    case QMetaType::QDateTime: return value.toDateTime().date();
    default: return parse(value.toString());
    }
}

QDate parse(const QString& text)
{
    static const QRegularExpression isoDate(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[\sT]|$))"));
    const QString t = text.trimmed();
    if (const auto m = isoDate.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());

    // A time of day may follow the date: words are dropped from the end until the rest reads as a date.
    QStringList words = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    static const QRegularExpression fourDigitYear(QStringLiteral(R"((?<!\d)\d{4}(?!\d))"));
    for (; !words.isEmpty(); words.removeLast()) {
        const QString datePart = words.join(QLatin1Char(' '));
        const QDate date = QLocale().toDate(datePart, format());
        if (date.isValid())
            return fourDigitYear.match(datePart).captured() == QString::number(date.year()) ? date : QDate();
    }
    return {};
}

}
