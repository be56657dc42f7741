/*
 * Checks TimeStampName's twelve-hour names and the saving and restoring of window placement.
 * Placement lives under PACS/WindowSize, keyed by the window title followed by " Width", "
 * Height", " Left", " Top" or " WinState". Sizes and positions are stored in twips at 15 per
 * pixel. Restoring skips unusable or zero values and keeps the size of a fixed-size window. It
 * also pulls a window back into the primary screen's available area.
 */
#include "support/AppFixture.h"
#include "ui/modGeneral.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

TEST(TimeStampName, UsesTheTwelveHourClockWithTheDesignator)
{
    // The AM/PM designator comes from the default locale, so the expected names follow the
    // machine's language.
    const QLocale locale;
    struct Case {
        QDateTime at;
        QString expected;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), "2024_03_05_02_07_09_" + locale.pmText()},
        {QDateTime(QDate(2024, 3, 5), QTime(0, 30, 5)), "2024_03_05_12_30_05_" + locale.amText()},
        {QDateTime(QDate(2024, 12, 31), QTime(12, 0, 0)), "2024_12_31_12_00_00_" + locale.pmText()},
        {QDateTime(QDate(2024, 1, 1), QTime(11, 59, 59)), "2024_01_01_11_59_59_" + locale.amText()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modGeneral::TimeStampName(c.at), c.expected);
}

class WindowPlacement : public ::testing::Test {
protected:
    AppFixture f;
    // Values are written straight into settings, as an earlier run would have left them.
    void store(const QString& key, const QString& value) { f.settings.save("PACS", "WindowSize", key, value); }
    QString stored(const QString& key) { return f.settings.get("PACS", "WindowSize", key); }
};

TEST_F(WindowPlacement, NoStoredValuesKeepTheDesignedPlacement)
{
    QWidget w;
    w.setWindowTitle("Log");
    w.setGeometry(40, 50, 300, 200);
    // With no Log keys stored, restoring leaves the geometry and state as set.
    modGeneral::RestoreWindowPlacement(*f.app, w);
    EXPECT_EQ(w.size(), QSize(300, 200));
    EXPECT_EQ(w.pos(), QPoint(40, 50));
    EXPECT_FALSE(w.windowState() & Qt::WindowMaximized);
}

TEST_F(WindowPlacement, RestoresInTwipsSkippingAZeroPositionAndMaximizingState1)
{
    store("Log Width", "6000");
    store("Log Height", "4500");
    store("Log Left", "0");
    store("Log Top", "1500");
    QWidget w;
    w.setWindowTitle("Log");
    w.move(40, 50);
    modGeneral::RestoreWindowPlacement(*f.app, w);
    // 6000 / 15 = 400 and 4500 / 15 = 300; a Left of 0 is skipped so x stays 40, and a Top of 1500
    // / 15 gives y = 100.
    EXPECT_EQ(w.size(), QSize(400, 300));
    EXPECT_EQ(w.x(), 40);
    EXPECT_EQ(w.y(), 100);
    EXPECT_FALSE(w.windowState() & Qt::WindowMaximized);

    // A WinState of 1 maximizes even a widget that had no earlier state.
    store("Log WinState", "1");
    QWidget minimizedBefore;
    minimizedBefore.setWindowTitle("Log");
    modGeneral::RestoreWindowPlacement(*f.app, minimizedBefore);
    EXPECT_TRUE(minimizedBefore.windowState() & Qt::WindowMaximized);
}

TEST_F(WindowPlacement, AFixedBorderRestoresOnlyItsPosition)
{
    // The title begins with a space and the key keeps it. The Width of 9000 is ignored because the
    // size is fixed, while the Left of 300 / 15 gives x = 20.
    store(" Exams Width", "9000");
    store(" Exams Left", "300");
    QWidget w;
    w.setWindowTitle(" Exams");
    w.setFixedSize(200, 100);
    modGeneral::RestoreWindowPlacement(*f.app, w);
    EXPECT_EQ(w.size(), QSize(200, 100));
    EXPECT_EQ(w.x(), 20);
}

TEST_F(WindowPlacement, UnusableValuesAreSkipped)
{
    // "wide" is not a number and -30 is negative, so neither changes the size.
    store("Log Width", "wide");
    store("Log Height", "-30");
    QWidget w;
    w.setWindowTitle("Log");
    w.resize(300, 200);
    modGeneral::RestoreWindowPlacement(*f.app, w);
    EXPECT_EQ(w.size(), QSize(300, 200));
}

TEST_F(WindowPlacement, SaveStoresTwipsAndTheStateUnlessMinimized)
{
    QWidget w;
    w.setWindowTitle("Video");
    w.setGeometry(10, 20, 320, 240);
    modGeneral::SaveWindowPlacement(*f.app, w);
    // 320 x 15 = 4800 and 240 x 15 = 3600; a window in its normal state saves WinState 0.
    EXPECT_EQ(stored("Video Width"), "4800");
    EXPECT_EQ(stored("Video Height"), "3600");
    EXPECT_EQ(stored("Video WinState"), "0");

    // With a stored WinState of 2, saving a minimized window leaves the stored state as it was.
    store("Video WinState", "2");
    w.setWindowState(Qt::WindowMinimized);
    w.show();
    modGeneral::SaveWindowPlacement(*f.app, w);
    EXPECT_EQ(stored("Video WinState"), "2");
}

TEST_F(WindowPlacement, APositionOffEveryScreenIsBroughtBackIntoView)
{
    // The available geometry leaves out the screen's panels.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(300, 200);
    struct Case {
        QPoint stored;
        QPoint expected;
    } cases[] = {
        // Left where a larger screen was: past the right and bottom edges.
        {room.bottomRight() + QPoint(900, 700), room.bottomRight() + QPoint(1, 1) - QPoint(300, 200)},
        // Above and left of the screen.
        {room.topLeft() - QPoint(2000, 1500), room.topLeft()},
        // Only the title bar's corner beyond the bottom edge.
        {QPoint(room.left() + 50, room.bottom() - 10), QPoint(room.left() + 50, room.bottom() + 1 - 200)},
        // Partly beyond the right edge but its title bar still in reach: left as it was.
        {QPoint(room.right() - 150, room.top() + 40), QPoint(room.right() - 150, room.top() + 40)},
    };
    for (const Case& c : cases) {
        // Positions are stored in twips, pixel times 15.
        store("Log Left", QString::number(c.stored.x() * 15));
        store("Log Top", QString::number(c.stored.y() * 15));
        QWidget w;
        w.setWindowTitle("Log");
        w.resize(size);
        modGeneral::RestoreWindowPlacement(*f.app, w);
        EXPECT_EQ(w.pos(), c.expected) << c.stored.x() << "," << c.stored.y();
        EXPECT_EQ(w.size(), size);
    }
}

TEST_F(WindowPlacement, ASizeLargerThanTheScreenIsCutToIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize room = screen.size();
    store("Log Width", QString::number((room.width() + 900) * 15));
    store("Log Height", QString::number((room.height() + 700) * 15));
    store("Log Left", QString::number((screen.left() + 100) * 15));
    store("Log Top", QString::number((screen.top() + 80) * 15));
    QWidget w;
    w.setWindowTitle("Log");
    modGeneral::RestoreWindowPlacement(*f.app, w);
    // A window larger than the room is cut to the room. It can then fit only at the top left, so
    // it is moved there from +100, +80.
    EXPECT_EQ(w.size(), room);
    EXPECT_EQ(w.pos(), screen.topLeft()) << "moved to lie wholly on the screen";

    // 1500 twips is 100 pixels, which fits, so only the width is cut; the window moves to the left
    // edge and keeps y = top + 80.
    store("Log Height", "1500");
    QWidget wide;
    wide.setWindowTitle("Log");
    modGeneral::RestoreWindowPlacement(*f.app, wide);
    EXPECT_EQ(wide.size(), QSize(room.width(), 100)) << "a height that fits is kept";
    EXPECT_EQ(wide.pos(), QPoint(screen.left(), screen.top() + 80));
}
