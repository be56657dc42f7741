/*
 * Checks that DicomImage::add turns typed dates into the DICOM DA form YYYYMMDD and typed times
 * into the TM form HHMMSS. It covers month-first slashes, ISO dashes, 12-hour clocks, fractions
 * and ranges. expectStored first puts a known value in the attribute, so a refused text can be
 * seen to leave that value in place. A multi-valued date attribute is checked too: every value
 * gets converted, and one bad value refuses the whole list.
 */
#include "platform/DicomImage.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* given;
    // Otherwise the exact text that item(...).text() must return afterwards.
    const char* stored;  // nullptr: refused
};

// A refused text leaves the value that was there.
void expectStored(quint16 group, quint16 element, const QString& previous, const Case& c)
{
    platform::DicomImage image;
    // The earlier value must itself be accepted, or the later check against it would mean nothing.
    ASSERT_TRUE(image.add(group, element, previous).ok());
    const platform::DicomResult result = image.add(group, element, QString::fromUtf8(c.given));
    if (c.stored) {
        EXPECT_TRUE(result.ok()) << c.given << ": " << result.error.toStdString();
        EXPECT_EQ(image.item(group, element).text().toStdString(), c.stored) << c.given;
    } else {
        EXPECT_FALSE(result.ok()) << c.given;
        EXPECT_EQ(image.item(group, element).text(), previous) << c.given;
    }
}

}

TEST(DicomDateTime, DatesAreStoredAsYYYYMMDD)
{
    // Slashed dates are read month first, so "15/03/2024" is refused. 2023 is not a leap year,
    // two-digit years and seven-digit numbers are refused, and ranges with one or both ends are
    // kept as typed.
    const Case cases[] = {
        {"03/15/2024", "20240315"},
        {"3/5/2024", "20240305"},
        {"12/31/1999", "19991231"},
        {"20240315", "20240315"},
        {"2024-03-15", "20240315"},
        {" 03/15/2024 ", "20240315"},
        {"02/29/2024", "20240229"},
        {"", ""},
        {"20240101-20240131", "20240101-20240131"},
        {"20240101-", "20240101-"},
        {"-20240131", "-20240131"},
        {"02/29/2023", nullptr},
        {"13/01/2024", nullptr},
        {"15/03/2024", nullptr},
        {"3/5/24", nullptr},
        {"20241301", nullptr},
        {"2024031", nullptr},
        {"yesterday", nullptr},
        {"-", nullptr},
    };
    // (0010,0030) is Patient's Birth Date, a DA attribute, seeded with "19000101" before each
    // case.
    for (const Case& c : cases)
        expectStored(0x0010, 0x0030, QStringLiteral("19000101"), c);
}

TEST(DicomDateTime, TimesAreStoredAsHhmmss)
{
    // 12 AM maps to hour 00 and 12 PM stays 12, while 13 PM and 0 AM are out of the 12-hour range.
    // Hours run 0 to 23, minutes need two digits, and fractional seconds and hour-only values pass
    // unchanged.
    const Case cases[] = {
        {"14:05", "1405"},
        {"14:05:09", "140509"},
        {"9:05", "0905"},
        {"00:00", "0000"},
        {"2:05 PM", "1405"},
        {"2:05 pm", "1405"},
        {"02:05:30 AM", "020530"},
        {"12:00 AM", "0000"},
        {"12:30 PM", "1230"},
        {"11:59PM", "2359"},
        {"1405", "1405"},
        {"140509", "140509"},
        {"140509.123", "140509.123"},
        {"14", "14"},
        {"14:05:09.5", "140509.5"},
        {"", ""},
        {"0800-1200", "0800-1200"},
        {"24:00", nullptr},
        {"13:00 PM", nullptr},
        {"0:30 AM", nullptr},
        {"14:60", nullptr},
        {"2460", nullptr},
        {"noon", nullptr},
        {"14:5", nullptr},
    };
    // (0008,0030) is Study Time, a TM attribute, seeded with "0101".
    for (const Case& c : cases)
        expectStored(0x0008, 0x0030, QStringLiteral("0101"), c);
}

TEST(DicomDateTime, EveryValueOfAMultiValuedDateIsConverted)
{
    platform::DicomImage image;
    // (0018,1200) Date of Last Calibration may hold several dates.
    ASSERT_TRUE(image.add(0x0018, 0x1200, QStringList{"01/02/2020", "2021-03-04"}).ok());
    // Each value is converted on its own, and the results are joined with the DICOM value
    // separator, a backslash.
    EXPECT_EQ(image.item(0x0018, 0x1200).text(), "20200102\\20210304");
    // One unreadable value refuses the whole list, and the dates stored before stay as they were.
    EXPECT_FALSE(image.add(0x0018, 0x1200, QStringList{"01/02/2020", "never"}).ok());
    EXPECT_EQ(image.item(0x0018, 0x1200).text(), "20200102\\20210304");
}
