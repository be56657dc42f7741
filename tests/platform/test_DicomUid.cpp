/*
 * Checks that newUid returns a UID with the prefix 2.25. followed by a decimal that has no leading
 * zero, fits DICOM's 64-character limit, and is not repeated over 10000 calls.
 */
#include "platform/DicomImage.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

TEST(DicomUid, IsTwoDotTwentyFiveAndTheDecimalOfA128BitNumber)
{
    const QRegularExpression form(QStringLiteral("^2\\.25\\.[1-9][0-9]*$"));
    for (int i = 0; i < 200; ++i) {
        const QString uid = platform::newUid();
        EXPECT_TRUE(form.match(uid).hasMatch()) << uid.toStdString();
        EXPECT_LE(uid.size(), 64);
        // 2^128 has 39 digits; a random version 4 UUID is at least 2^76.
        EXPECT_LE(uid.size() - 5, 39);
        EXPECT_GE(uid.size() - 5, 23);
    }
}

TEST(DicomUid, EveryCallGivesANewOne)
{
    QSet<QString> seen;
    for (int i = 0; i < 10000; ++i)
        seen.insert(platform::newUid());
    EXPECT_EQ(seen.size(), 10000);
}
