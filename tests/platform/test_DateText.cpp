/*
 * Checks datetext::text and datetext::parse under five default locales: every date written reads
 * back to itself, stored QVariant values show in the same form as a QDate, and texts that hold no
 * certain date parse to an invalid QDate.
 */
#include "platform/DateText.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Each test runs under several locales and leaves the default as it found it.
class DateTextTest : public ::testing::TestWithParam<const char*> {
protected:
    // The parameter is a locale name such as "de_DE"; it becomes the default that datetext sees
    // for the whole test.
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    // Default-constructed when the fixture is built, before SetUp runs, so it holds the default
    // locale that TearDown puts back.
    QLocale m_saved;
};

}

TEST_P(DateTextTest, WhatIsWrittenReadsBackWithItsFourDigitYear)
{
    for (const QDate& date : {QDate(1975, 3, 12), QDate(2024, 12, 31), QDate(2000, 1, 1), QDate(1905, 11, 9)}) {
        const QString text = datetext::text(date);
        // The year must appear in full, e.g. "1975" and never "75", whatever the locale's own
        // short format does.
        EXPECT_TRUE(text.contains(QString::number(date.year()))) << text.toStdString();
        EXPECT_EQ(datetext::parse(text), date) << text.toStdString();
        // Leading blanks and a trailing time of day must not stop the date from being found.
        EXPECT_EQ(datetext::parse(" " + text + " 10:30"), date) << "with a time of day";
    }
}

TEST_P(DateTextTest, StoredValuesShowInTheOneForm)
{
    const QDate date(1980, 5, 1);
    EXPECT_EQ(datetext::text(QVariant(date)), datetext::text(date));
    EXPECT_EQ(datetext::text(QVariant(QStringLiteral("1980-05-01"))), datetext::text(date));
    EXPECT_EQ(datetext::text(QVariant(QDateTime(date, QTime(8, 30)))), datetext::text(date));
    EXPECT_EQ(datetext::text(QVariant()), "");
    EXPECT_EQ(datetext::text(QVariant(QStringLiteral("someday"))), "someday");
    EXPECT_EQ(datetext::parse("1980-05-01"), date);
}

TEST_P(DateTextTest, TextsThatHoldNoSureDateAreNoDate)
{
    // The locale's short form with its year cut to two digits, which cannot name a sure century
    // and so must be refused.
    const QString twoDigitYear = QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat).replace("2024", "24");
    // "13/13/2024" has no valid month in either order, and "2024-02-30" names a day February never
    // has.
    for (const QString& text : {QString(), QString("  "), QString("today"), QString("13/13/2024"),
                                QString("2024-02-30"), twoDigitYear})
        EXPECT_FALSE(datetext::parse(text).isValid()) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locales, DateTextTest, ::testing::Values("C", "en_US", "en_GB", "de_DE", "ja_JP"));
