/*
 * Drives the options dialog through the app's window registry and checks what it shows, what its
 * OK and close paths write to the settings store, and what currentDicomOptions reports. Each test
 * builds its own AppFixture, whose settings store and recording prompter let a test seed values
 * with store() before the dialog loads and check them with stored() afterwards. The tests rely on
 * the registry creating the dialog hidden on first use, keeping it loaded after OK, and unloading
 * it on close, after which the next read reloads it from the store.
 */
#include "app/WindowRegistry.h"
#include "core/OptionsBox.h"
#include "support/AppFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// The application and section pair under which store() and stored() reach the same values the
// dialog loads and saves.
const QString kApp = "RADOVURURI";
const QString kSection = "ACQUIRE";

// Pairs a dialog widget's object name with the settings key it is saved under; the two differ only
// for StorageNode, saved as StorageServer, and StorageAE, saved as StorageAEName.
struct StoredKey {
    const char* box;
    const char* key;
};
// The seven boxes that OK writes to the store; every other box keeps its text only while the
// dialog stays loaded, as the restart and close tests show.
const StoredKey kStoredKeys[] = {
    {"StorageNode", "StorageServer"},
    {"StoragePort", "StoragePort"},
    {"StorageAE", "StorageAEName"},
    {"wRemoteNode", "wRemoteNode"},
    {"wRemotePort", "wRemotePort"},
    {"wRemoteAE", "wRemoteAE"},
    {"txtBranchCode", "txtBranchCode"},
};

// Finds a box by object name whether it is a line edit or a combo box; for a combo it takes
// currentText, which is the typed text when the combo is editable. A name matching neither records
// a non-fatal failure and returns an empty string, so the calling loop still checks the remaining
// boxes.
QString textOf(QWidget* dialog, const char* name)
{
    if (auto* line = dialog->findChild<QLineEdit*>(name))
        return line->text();
    if (auto* combo = dialog->findChild<QComboBox*>(name))
        return combo->currentText();
    ADD_FAILURE() << "no box " << name;
    return {};
}

}

class OptionsBoxTest : public ::testing::Test {
protected:
    AppFixture f;
    // The registry returns the loaded dialog or creates it hidden, so calling this after an unload
    // yields a fresh instance filled from the store.
    OptionsBox* box() { return f.app->windows.get<OptionsBox>(); }
    void store(const QString& key, const QString& value) { f.settings.save(kApp, kSection, key, value); }
    // The "<missing>" default keeps an absent key apart from one stored as an empty string.
    QString stored(const QString& key) { return f.settings.get(kApp, kSection, key, "<missing>"); }
    // The window close button: unloads the dialog.
    void closeByWindowButton()
    {
        box()->close();
        // Lets any events the close posted run before the test asks whether the registry still
        // holds the dialog.
        QCoreApplication::processEvents();
    }
};

// With nothing stored, each box shows its built-in default. The tab label holds "&&" because Qt
// reads a single ampersand as a mnemonic marker and shows "&&" as one literal ampersand.
TEST_F(OptionsBoxTest, AnEmptyStoreGivesTheDesignedValues)
{
    struct Case {
        const char* box;
        QString expected;
    } cases[] = {
        {"StorageNode", "127.0.0.1"},
        {"StoragePort", "104"},
        {"StorageAE", "TEVRAN"},
        {"wRemoteNode", "127.0.0.1"},
        {"wRemotePort", "105"},
        {"wRemoteAE", "TEVRAN"},
        {"txtBranchCode", ""},
        {"CallingAE", "LOCAL"},
        {"MoveDestination", "LOCAL"},
        {"RemoteNode", "localhost"},
        {"RemotePort", "104"},
        {"RemoteAE", "REMOTE_AET"},
        {"AEName", ""},
        {"Port", "1111"},
        {"PrintNode", "localhost"},
        {"PrintPort", "104"},
        {"PrintAE", "DOZA"},
        {"PrintCallingAE", "DOZA"},
        {"PrintFormat", "STANDARD\\1,1"},
        {"PrintOrientation", "PORTRAIT"},
        {"FilmSize", "8INX10IN"},
        {"Magnification", "NONE"},
    };
    OptionsBox* dialog = box();
    for (const Case& c : cases)
        EXPECT_EQ(textOf(dialog, c.box), c.expected) << c.box;
    EXPECT_TRUE(dialog->PatientRoot->isChecked());
    EXPECT_TRUE(dialog->CGET->isChecked());
    EXPECT_FALSE(dialog->WindowAll->isChecked());
    EXPECT_FALSE(dialog->CopyAllFrames->isChecked());
    EXPECT_FALSE(dialog->Async->isChecked());
    EXPECT_EQ(dialog->tabOptions->tabText(2), "Storage && Verification SCU");
}

TEST_F(OptionsBoxTest, ComboBoxesOfferTheirListsAndTakeTypedText)
{
    OptionsBox* dialog = box();
    const auto items = [](QComboBox* combo) {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        return list;
    };
    EXPECT_EQ(items(dialog->PrintFormat), QStringList({"STANDARD\\1,1", "STANDARD\\2,3"}));
    EXPECT_EQ(items(dialog->PrintOrientation), QStringList({"PORTRAIT", "LANDSCAPE"}));
    EXPECT_EQ(items(dialog->FilmSize), QStringList({"8INX10IN", "14INx17IN"}));
    EXPECT_EQ(items(dialog->Magnification), QStringList({"NONE", "CUBIC", "LINEAR"}));

    // FilmSize accepts text outside its list, so the combo is editable and the reader passes on
    // the typed text rather than a list entry.
    dialog->FilmSize->setEditText("11INX14IN");
    EXPECT_EQ(currentDicomOptions(*f.app).filmSize, "11INX14IN");
}

TEST_F(OptionsBoxTest, LoadingFillsTheStoredBoxesFromTheStore)
{
    for (const StoredKey& k : kStoredKeys)
        store(k.key, QString("v-") + k.box);
    OptionsBox* dialog = box();
    for (const StoredKey& k : kStoredKeys)
        EXPECT_EQ(textOf(dialog, k.box), QString("v-") + k.box) << k.key;
}

// OK writes the seven stored boxes exactly as typed, keeping the blanks around " pacs.example ".
// It hides the dialog without prompting and leaves it loaded, so the same instance keeps answering
// reads.
TEST_F(OptionsBoxTest, OkStoresTheSevenBoxesAsTheyStandAndHides)
{
    f.app->windows.show("OptionsBox");
    OptionsBox* dialog = box();
    dialog->StorageNode->setText(" pacs.example ");
    dialog->StoragePort->setText("11112");
    dialog->StorageAE->setText("ARCHIVE");
    dialog->wRemoteNode->setText("ris");
    dialog->wRemotePort->setText("4006");
    dialog->wRemoteAE->setText("RIS_SCP");
    dialog->txtBranchCode->setText("B01");
    dialog->CallingAE->setText("US_ROOM2");
    dialog->cmdOK->click();

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(f.app->windows.isLoaded("OptionsBox"));
    EXPECT_TRUE(f.prompter.calls.isEmpty());
    EXPECT_EQ(stored("StorageServer"), " pacs.example ");
    EXPECT_EQ(stored("StoragePort"), "11112");
    EXPECT_EQ(stored("StorageAEName"), "ARCHIVE");
    EXPECT_EQ(stored("wRemoteNode"), "ris");
    EXPECT_EQ(stored("wRemotePort"), "4006");
    EXPECT_EQ(stored("wRemoteAE"), "RIS_SCP");
    EXPECT_EQ(stored("txtBranchCode"), "B01");

    // Hidden but loaded: the readers see every box, stored or not, as typed.
    const DicomOptions live = currentDicomOptions(*f.app);
    EXPECT_EQ(live.callingAE, "US_ROOM2");
    EXPECT_EQ(live.storageNode, " pacs.example ");
    EXPECT_EQ(box(), dialog);
}

// The second AppContext shares the settings store and prompter but has its own data folder, so it
// behaves as the next start of the program; registerWindows makes the dialog loadable there before
// currentDicomOptions reads it.
TEST_F(OptionsBoxTest, StoredValuesComeBackAfterARestartButUnstoredOnesDoNot)
{
    OptionsBox* dialog = box();
    dialog->StorageNode->setText("10.0.0.9");
    dialog->txtBranchCode->setText("");
    dialog->CallingAE->setText("US_ROOM2");
    dialog->PrintAE->setText("FILM");
    dialog->cmdOK->click();

    AppContext restarted(f.settings, f.prompter, f.dir.filePath("data2"));
    registerWindows(restarted);
    const DicomOptions after = currentDicomOptions(restarted);
    EXPECT_EQ(after.storageNode, "10.0.0.9");
    EXPECT_EQ(after.branchCode, "");
    // CallingAE and PrintAE were never stored, so the restarted app falls back to their defaults.
    EXPECT_EQ(after.callingAE, "LOCAL");
    EXPECT_EQ(after.printAE, "DOZA");
}

// Typed text reaches readers at once while the dialog is open. Closing through the window button
// unloads the dialog without saving, so the next read reloads it and finds only what the store
// holds, here the seeded node.
TEST_F(OptionsBoxTest, TheCloseButtonDropsWhatWasTypedSinceTheLastOk)
{
    store("StorageServer", "stored-node");
    f.app->windows.show("OptionsBox");
    box()->StorageNode->setText("typed-node");
    box()->CallingAE->setText("TYPED_AE");
    EXPECT_EQ(currentDicomOptions(*f.app).storageNode, "typed-node");

    closeByWindowButton();

    EXPECT_FALSE(f.app->windows.isLoaded("OptionsBox"));
    EXPECT_EQ(stored("StorageServer"), "stored-node");
    const DicomOptions after = currentDicomOptions(*f.app);
    EXPECT_EQ(after.storageNode, "stored-node");
    EXPECT_EQ(after.callingAE, "LOCAL");
    // box() loads a fresh, hidden dialog here because the old one was unloaded.
    EXPECT_FALSE(box()->isVisible());
}

TEST_F(OptionsBoxTest, ReadingLoadsTheDialogHiddenWithTheStoredValues)
{
    store("wRemoteNode", "worklist-host");
    store("wRemotePort", "4006");
    store("wRemoteAE", "WL_SCP");
    store("txtBranchCode", "B07");
    // The dialog must not be loaded yet, so the load checked below can only come from the read.
    ASSERT_FALSE(f.app->windows.isLoaded("OptionsBox"));

    const DicomOptions options = currentDicomOptions(*f.app);

    EXPECT_TRUE(f.app->windows.isLoaded("OptionsBox"));
    EXPECT_FALSE(box()->isVisible());
    EXPECT_EQ(options.worklistNode, "worklist-host");
    EXPECT_EQ(options.worklistPort, "4006");
    EXPECT_EQ(options.worklistAE, "WL_SCP");
    EXPECT_EQ(options.branchCode, "B07");
    EXPECT_EQ(options.storageNode, "127.0.0.1");
    EXPECT_EQ(options.storagePort, "104");
    EXPECT_EQ(options.storageAE, "TEVRAN");
    EXPECT_EQ(options.callingAE, "LOCAL");
    EXPECT_EQ(options.printNode, "localhost");
    EXPECT_EQ(options.printPort, "104");
    EXPECT_EQ(options.printAE, "DOZA");
    EXPECT_EQ(options.printCallingAE, "DOZA");
    EXPECT_EQ(options.printFormat, "STANDARD\\1,1");
    EXPECT_EQ(options.printOrientation, "PORTRAIT");
    EXPECT_EQ(options.filmSize, "8INX10IN");
    EXPECT_EQ(options.magnification, "NONE");
}

// Only the two move-method buttons raise the notice. Choosing a root or CGET, even after the move
// destination has changed, leaves the prompter untouched.
TEST_F(OptionsBoxTest, TheMoveMethodsWarnAndNothingElseDoes)
{
    OptionsBox* dialog = box();
    dialog->MoveDestination->setText("MY_AE");
    dialog->StudyRoot->click();
    dialog->PatientRoot->click();
    dialog->CGET->click();
    EXPECT_TRUE(f.prompter.calls.isEmpty());

    // The notice ends with the move destination as typed, 'MY_AE', so its text is built when the
    // button is clicked.
    const QString expected =
        "You have requested use of a C-MOVE operation.  Please note that this can ONLY work if the SCP has been set "
        "up to 'know' your AET title, and to associate it with your IP address and listening port.  If the supplied "
        "Access server is running on the same machine, then this is OK, as it associates LOCAL = localhost/1111, but "
        "if using another server, then this information MUST be set up on that server, as the DICOM C-MOVE protocol "
        "allows no method of specifying the destination other than the AE title, which for you currently is 'MY_AE'";
    dialog->A_CMOVE->click();
    // Each click prompts once, even with S_CMOVE chosen right after A_CMOVE; each notice has no
    // title, no icon and only an OK button.
    dialog->S_CMOVE->click();
    ASSERT_EQ(f.prompter.calls.size(), 2);
    for (const auto& call : f.prompter.calls) {
        EXPECT_EQ(call.text, expected);
        EXPECT_EQ(call.icon, platform::Prompter::Icon::None);
        EXPECT_EQ(call.buttons, platform::Prompter::Buttons::Ok);
        EXPECT_FALSE(call.title.has_value());
    }
    // S_CMOVE ends up checked while PatientRoot stays checked, so the move method and the query
    // root sit in separate exclusive groups.
    EXPECT_TRUE(dialog->S_CMOVE->isChecked());
    EXPECT_TRUE(dialog->PatientRoot->isChecked());
}

// The senders, the worklist query and the printer check the node they use when they use it; "OK" takes any
// text, so an empty box that nothing uses (the listen port, the query node's port) does not keep it open.
TEST_F(OptionsBoxTest, OkTakesAnyTextInEveryPortBox)
{
    // Five port boxes times eight texts make forty rounds. The texts cover empty, blank, letters,
    // 0 and 65536 just outside 1 to 65535, and embedded blanks or signs.
    const char* portBoxes[] = {"Port", "StoragePort", "RemotePort", "wRemotePort", "PrintPort"};
    const QString texts[] = {"", " ", "abc", "0", "65536", "10 4", "-104", "104x"};
    for (const char* name : portBoxes) {
        for (const QString& text : texts) {
            // Clearing the prompter every round ties any recorded prompt to this box and text.
            f.prompter.clear();
            f.app->windows.show("OptionsBox");
            OptionsBox* dialog = box();
            auto* port = dialog->findChild<QLineEdit*>(name);
            ASSERT_NE(port, nullptr) << name;
            port->setText(text);
            // A node name unique to each box shows that OK reached the store in this box's rounds.
            dialog->StorageNode->setText(QString("node-") + name);
            dialog->cmdOK->click();

            EXPECT_TRUE(f.prompter.calls.isEmpty()) << name << " \"" << text.toStdString() << '"';
            EXPECT_FALSE(dialog->isVisible()) << name << " \"" << text.toStdString() << '"';
            EXPECT_EQ(port->text(), text);
            EXPECT_EQ(stored("StorageServer"), QString("node-") + name);
        }
    }
    // Each box was last set to "104x". The two stored port boxes hold it in the store, and
    // PrintPort, which is not stored, still reads it live because OK left the dialog loaded.
    EXPECT_EQ(stored("StoragePort"), "104x");
    EXPECT_EQ(stored("wRemotePort"), "104x");
    EXPECT_EQ(currentDicomOptions(*f.app).printPort, "104x");
}

TEST_F(OptionsBoxTest, OkAcceptsTheWholePortRange)
{
    // Both ends of the port range pass, and " 104 " passes too and is stored with its blanks.
    for (const QString port : {"1", "65535", " 104 "}) {
        f.prompter.clear();
        f.app->windows.show("OptionsBox");
        box()->StoragePort->setText(port);
        box()->cmdOK->click();
        EXPECT_TRUE(f.prompter.calls.isEmpty()) << port.toStdString();
        EXPECT_EQ(stored("StoragePort"), port);
        EXPECT_FALSE(box()->isVisible());
    }
}
