/*
 * Checks the source picker that the main window's select-source button opens, against a device
 * list each test sets for itself. SetUp signs in and points the app's device query at the devices
 * member. Each test sets devices before openPicker, and the picker fills its list when it becomes
 * the active window. The tests cover one, no and several devices. They check that OK, a double
 * click and Enter store the choice under RADOVURURI/ACQUIRE/Source and put it on the main window's
 * label at once. Cancel and the control box hide the picker and keep both the stored source and
 * the picker's fields.
 */
#include "capture/frmSelectSource.h"
#include "core/frmMain.h"
#include "platform/CaptureDevices.h"
#include "support/AppFixture.h"
#include "support/DbFixture.h"
#include "support/SignIn.h"
#include "support/WaitFor.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

class SourcePicker : public DbFixture {
protected:
    AppFixture f;
    QStringList devices;

    void SetUp() override
    {
        DbFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(signIn(*f.app, config(), "E1", "Doe, Jane"));
        // The lambda reads devices on every call, so changing devices later in a test changes what
        // the next activation lists.
        f.app->captureDeviceNames = [this] { return devices; };
    }

    frmMain& mainWindow()
    {
        f.app->windows.show("frmMain");
        return *f.app->windows.get<frmMain>();
    }

    // Opens the picker from the main window and waits until it is the active window, which fills its list.
    frmSelectSource& openPicker()
    {
        // The picker is fetched after the click; the Cancel test shows that a second open returns
        // the same hidden instance.
        QTest::mouseClick(mainWindow().cmdSelectSource, Qt::LeftButton);
        auto* picker = f.app->windows.get<frmSelectSource>();
        // EXPECT is used because gtest's ASSERT cannot appear in a function that returns a value;
        // a timeout still returns the picker and fails the test.
        EXPECT_TRUE(waitFor([picker] { return picker->isActiveWindow(); }));
        return *picker;
    }

    static QStringList entries(const frmSelectSource& w)
    {
        QStringList out;
        for (int i = 0; i < w.lstFilters->count(); ++i)
            out << w.lstFilters->item(i)->text();
        return out;
    }

    // Reads the stored source; the no-device test expects an empty text when nothing was stored.
    QString storedSource() { return f.settings.get("RADOVURURI", "ACQUIRE", "Source"); }
};

}

TEST_P(SourcePicker, TheMachinesDevicesEndWithTheTestPattern)
{
    // The real platform query is used here, and whatever devices the machine has, the list must
    // end with the test pattern entry.
    f.app->captureDeviceNames = platform::captureDeviceNames;
    frmSelectSource& w = openPicker();
    EXPECT_EQ(w.windowTitle(), "Select Source");
    ASSERT_GE(w.lstFilters->count(), 1);
    EXPECT_EQ(entries(w).last(), platform::kTestPatternDevice);
}

TEST_P(SourcePicker, ASingleDeviceOpensSelectedWithOkEnabledAndFocused)
{
    // With a single device the entry is preselected and OK is enabled and focused, so Enter
    // accepts it at once.
    devices = {"Test Pattern"};
    frmSelectSource& w = openPicker();
    EXPECT_EQ(entries(w), devices);
    ASSERT_EQ(w.lstFilters->selectedItems().size(), 1);
    EXPECT_EQ(w.lstFilters->selectedItems().first()->text(), "Test Pattern");
    EXPECT_TRUE(w.cmdOk->isEnabled());
    EXPECT_EQ(w.focusWidget(), w.cmdOk);
}

TEST_P(SourcePicker, NoDeviceLeavesAnEmptyListAndOkDisabled)
{
    frmSelectSource& w = openPicker();
    EXPECT_EQ(w.lstFilters->count(), 0);
    EXPECT_FALSE(w.cmdOk->isEnabled());
    // Clicking the disabled OK changes nothing: the picker stays visible, Oked stays false and no
    // source is stored.
    QTest::mouseClick(w.cmdOk, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.Oked);
    EXPECT_EQ(storedSource(), "");
}

TEST_P(SourcePicker, SeveralDevicesWaitForAChoiceAndLoseItWhenTheWindowIsActivatedAgain)
{
    devices = {"Card A", "Card B", "Test Pattern"};
    frmSelectSource& w = openPicker();
    EXPECT_EQ(entries(w), devices);
    EXPECT_TRUE(w.lstFilters->selectedItems().isEmpty());
    EXPECT_FALSE(w.cmdOk->isEnabled());

    // Choosing any row, here "Card B", is what enables OK.
    w.lstFilters->setCurrentRow(1);
    EXPECT_TRUE(w.cmdOk->isEnabled());

    // The list shrinks before the picker is activated again; the picker reads it afresh and drops
    // the earlier choice, so OK is disabled again.
    devices = {"Card B", "Test Pattern"};
    mainWindow().activateWindow();
    // The picker must first lose activation, otherwise activating an already active window would
    // not start a new activation.
    ASSERT_TRUE(waitFor([&] { return !w.isActiveWindow(); }));
    w.activateWindow();
    ASSERT_TRUE(waitFor([&] { return w.isActiveWindow(); }));
    EXPECT_EQ(entries(w), devices);
    EXPECT_TRUE(w.lstFilters->selectedItems().isEmpty());
    EXPECT_FALSE(w.cmdOk->isEnabled());
}

TEST_P(SourcePicker, OkStoresTheSourceAndShowsItOnTheMainWindowAtOnce)
{
    devices = {"Card A", "Card B"};
    frmSelectSource& w = openPicker();
    w.lstFilters->setCurrentRow(1);
    // Row 1 of {"Card A", "Card B"} is "Card B", the value expected in the field, the setting and
    // the label.
    QTest::mouseClick(w.cmdOk, Qt::LeftButton);

    EXPECT_TRUE(w.Oked);
    EXPECT_EQ(w.CameraName, "Card B");
    EXPECT_EQ(storedSource(), "Card B");
    EXPECT_EQ(mainWindow().lblSource->text(), "Card B");
    EXPECT_FALSE(w.isVisible());
    // OK hides the picker but leaves it loaded.
    EXPECT_TRUE(f.app->windows.isLoaded("frmSelectSource"));
}

TEST_P(SourcePicker, ADoubleClickAccepts)
{
    devices = {"Card A", "Card B"};
    frmSelectSource& w = openPicker();
    QListWidgetItem* item = w.lstFilters->item(0);
    const QPoint at = w.lstFilters->visualItemRect(item).center();
    // The first click selects item 0 at the centre of its rectangle in viewport coordinates, then
    // the double click on the same point accepts it.
    QTest::mouseClick(w.lstFilters->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w.lstFilters->viewport(), Qt::LeftButton, {}, at);

    EXPECT_TRUE(w.Oked);
    EXPECT_EQ(storedSource(), "Card A");
    EXPECT_EQ(mainWindow().lblSource->text(), "Card A");
    EXPECT_FALSE(w.isVisible());
}

TEST_P(SourcePicker, EnterAcceptsOnTheFocusedOkAndOnTheChosenEntry)
{
    devices = {"Test Pattern"};
    frmSelectSource& single = openPicker();
    // With one device OK already has focus, so Return on the focus widget presses it.
    ASSERT_EQ(single.focusWidget(), single.cmdOk);
    QTest::keyClick(single.focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(single.Oked);
    EXPECT_FALSE(single.isVisible());

    devices = {"Card A", "Card B"};
    // This opens the same hidden picker again with two devices, so no entry is preselected until
    // row 1 is chosen.
    frmSelectSource& several = openPicker();
    several.lstFilters->setFocus();
    several.lstFilters->setCurrentRow(1);
    QTest::keyClick(several.lstFilters, Qt::Key_Enter);
    EXPECT_EQ(storedSource(), "Card B");
    EXPECT_FALSE(several.isVisible());
}

TEST_P(SourcePicker, CancelAndTheControlBoxHideAndKeepTheSourceAndThePickersFields)
{
    struct Dismissal {
        const char* name;
        void (*dismiss)(frmSelectSource&);
    };
    const Dismissal dismissals[] = {
        {"Cancel", [](frmSelectSource& w) { QTest::mouseClick(w.cmdCancel, Qt::LeftButton); }},
        {"control box", [](frmSelectSource& w) { w.close(); }},
    };
    // "Card A" is stored before both dismissals, and each must leave it in place.
    f.settings.save("RADOVURURI", "ACQUIRE", "Source", "Card A");
    devices = {"Card A", "Card B"};
    for (const Dismissal& d : dismissals) {
        SCOPED_TRACE(d.name);
        frmSelectSource& w = openPicker();
        // Accepting "Card A" first gives Oked and CameraName known values for the dismissal to
        // keep or clear.
        w.lstFilters->setCurrentRow(0);
        QTest::mouseClick(w.cmdOk, Qt::LeftButton);
        ASSERT_TRUE(w.Oked);

        frmSelectSource& again = openPicker();
        EXPECT_EQ(&again, &w);
        // "Card B" is chosen and then dismissed, so it must not reach CameraName, the setting or
        // the label.
        again.lstFilters->setCurrentRow(1);
        d.dismiss(again);

        // Reopening and dismissing leaves Oked false although the earlier OK set it.
        EXPECT_FALSE(again.Oked);
        EXPECT_EQ(again.CameraName, "Card A");
        EXPECT_FALSE(again.isVisible());
        EXPECT_TRUE(f.app->windows.isLoaded("frmSelectSource"));
        EXPECT_EQ(storedSource(), "Card A");
        EXPECT_EQ(mainWindow().lblSource->text(), "Card A");
    }
}

TV_DB_TEST_SUITE(SourcePicker);
