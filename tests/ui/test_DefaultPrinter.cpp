/*
 * Checks that printing with no default printer gives the "No printer is installed." message and
 * never calls the paint callback.
 */
#include "ui/DefaultPrinter.h"
#include "support/QtPrint.h"

#include <QPrinterInfo>
#include <gtest/gtest.h>

TEST(DefaultPrinter, AMachineWithoutPrinterSaysSoAndPaintsNothing)
{
    // The check has meaning only where no default printer exists, so a machine that has one skips
    // it.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer";
    bool painted = false;
    const QString result = printOnDefaultPrinter(QStringLiteral("test"), [&](QPagedPaintDevice&, QPainter&) {
        painted = true;
        return QString();
    });
    EXPECT_EQ(result, "No printer is installed.");
    EXPECT_FALSE(painted);
}
