/*
 * Checks which window becomes the parent of each QtPrompter dialog: the active main window, an
 * open modal dialog, or no window. Each test opens the four kinds in kDialogs through
 * parentOfDialog. That helper polls for the newly opened modal dialog, records its parent and
 * rejects it, so the blocking call returns.
 */
#include "ui/QtPrompter.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Real dialogs: each call is answered by closing its dialog as soon as it is open, after noting what it stands
// over. Nothing activates a window again when a dialog closes, as on a display without a window manager.
namespace {

struct Dialog {
    const char* name;
    std::function<void(platform::Prompter&)> open;
};

// The four kinds of dialog a Prompter opens; each lambda returns only once its dialog has closed.
const Dialog kDialogs[] = {
    {"message", [](platform::Prompter& p) { p.message("Saved."); }},
    {"input", [](platform::Prompter& p) { p.input("File number"); }},
    {"open file", [](platform::Prompter& p) { p.openFile("Open Video", "Video (*.avi)", QDir::tempPath()); }},
    {"save file", [](platform::Prompter& p) { p.saveFile("Save As", "PDF (*.pdf)", QDir::tempPath()); }},
};

// The parent of the dialog the call opened; fails the test when no dialog opened.
QWidget* parentOfDialog(platform::Prompter& prompter, const Dialog& dialog)
{
    bool opened = false;
    QWidget* parent = nullptr;
    QTimer poll;
    // The timer keeps firing inside the dialog's own event loop while dialog.open blocks, so this
    // handler sees the dialog while it is open.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The test's own modal editor carries the name "workstation dialog" and is passed over, so
        // only the prompter's dialog is answered.
        if (!open || open->objectName() == "workstation dialog")
            return;
        opened = true;
        parent = open->parentWidget();
        // Rejecting ends the dialog's loop and lets dialog.open return.
        open->reject();
    });
    poll.start(5);
    dialog.open(prompter);
    EXPECT_TRUE(opened) << dialog.name;
    return parent;
}

class QtPrompterTest : public ::testing::Test {
protected:
    QtPrompter qtPrompter;
    // The tests call through the platform interface rather than QtPrompter's own type.
    platform::Prompter& prompter = qtPrompter;
    QMainWindow main;

    void showMain()
    {
        main.show();
        main.activateWindow();
        QApplication::processEvents();
        // When the assertion fails, this helper returns at once and the test is marked failed.
        ASSERT_EQ(QApplication::activeWindow(), &main);
    }
};

}

TEST_F(QtPrompterTest, EveryDialogStandsOverTheActiveWindow)
{
    for (const Dialog& dialog : kDialogs) {
        showMain();
        EXPECT_EQ(parentOfDialog(prompter, dialog), &main) << dialog.name;
    }
}

TEST_F(QtPrompterTest, ADialogAfterAnotherStillStandsOverTheWindow)
{
    showMain();
    for (const Dialog& dialog : kDialogs) {
        // A message dialog is opened and closed first; nothing activates the main window again
        // afterwards, yet the next dialog must still choose it as parent.
        parentOfDialog(prompter, kDialogs[0]);
        EXPECT_EQ(parentOfDialog(prompter, dialog), &main) << dialog.name;
    }
}

TEST_F(QtPrompterTest, EveryDialogStandsOverAnOpenModalDialog)
{
    showMain();
    QDialog editor(&main);
    editor.setObjectName("workstation dialog");
    editor.setModal(true);
    editor.show();
    QApplication::processEvents();
    for (const Dialog& dialog : kDialogs) {
        EXPECT_EQ(parentOfDialog(prompter, dialog), &editor) << dialog.name;
        // The second call checks that closing one prompter dialog does not move the parent away
        // from the editor.
        EXPECT_EQ(parentOfDialog(prompter, dialog), &editor) << dialog.name << " again";
    }
}

TEST_F(QtPrompterTest, WithoutAnyWindowADialogHasNoParent)
{
    // No window has been shown, so each dialog opens with no parent.
    for (const Dialog& dialog : kDialogs)
        EXPECT_EQ(parentOfDialog(prompter, dialog), nullptr) << dialog.name;
}

TEST_F(QtPrompterTest, AWindowHiddenSinceTheLastDialogIsNoParent)
{
    showMain();
    parentOfDialog(prompter, kDialogs[0]);
    // Hiding the window after the first dialog checks that a window which is no longer visible is
    // not reused as parent.
    main.hide();
    QApplication::processEvents();
    for (const Dialog& dialog : kDialogs)
        EXPECT_EQ(parentOfDialog(prompter, dialog), nullptr) << dialog.name;
}
