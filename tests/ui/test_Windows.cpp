/*
 * Checks the window registry. An unknown name gives the not-available message, showing a minimized
 * window restores the state it had before, and showWithoutFocus restores a window without taking
 * activation from the window in use.
 */
#include "support/AppFixture.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

TEST(Windows, AWindowThisVersionLacksIsSaidToBeNotAvailable)
{
    AppFixture f;
    f.app->windows.show("frmNoSuchWindow");
    // Each of the two calls gives one identical message; showModal returns 0 for an unknown name.
    EXPECT_EQ(f.app->windows.showModal("frmNoSuchDialog"), 0);
    const QString text = "This function is not available in this version of the workstation.";
    EXPECT_EQ(f.prompter.messages(), (QStringList {text, text}));
    // Asking for an unknown window does not leave it marked as loaded.
    EXPECT_FALSE(f.app->windows.isLoaded("frmNoSuchWindow"));
}

TEST(Windows, ShowingAMinimizedWindowBringsItBackInItsFormerState)
{
    AppFixture f;
    f.app->windows.add("frmPlain", [](AppContext&) { return new QWidget; });
    const Qt::WindowStates before[] = {Qt::WindowNoState, Qt::WindowMaximized};
    // Each state is combined with minimized; show must clear only the minimized flag, so a window
    // that was maximized comes back maximized.
    for (const Qt::WindowStates state : before) {
        QWidget* w = f.app->windows.window("frmPlain");
        w->setWindowState(state | Qt::WindowMinimized);
        w->show();
        f.app->windows.show("frmPlain");
        EXPECT_FALSE(w->isMinimized()) << int(state);
        EXPECT_EQ(w->isMaximized(), state == Qt::WindowMaximized);
        EXPECT_TRUE(w->isVisible());
    }
}

TEST(Windows, AWindowShownWithoutFocusComesBackFromTheTaskbarAndLeavesTheKeyboard)
{
    AppFixture f;
    f.app->windows.add("frmInUse", [](AppContext&) { return new QWidget; });
    f.app->windows.add("frmPlain", [](AppContext&) { return new QWidget; });
    QWidget* inUse = f.app->windows.window("frmInUse");
    f.app->windows.show("frmInUse");
    ASSERT_TRUE(QTest::qWaitForWindowActive(inUse));
    QWidget* w = f.app->windows.window("frmPlain");
    w->setWindowState(Qt::WindowMinimized);
    w->show();
    // inUse is activated again so that it holds the keyboard before the call under test.
    inUse->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(inUse));

    f.app->windows.showWithoutFocus("frmPlain");
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(w->isVisible());
    // The short wait gives any late activation time to happen before the check that inUse is still
    // active.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), inUse);
}
