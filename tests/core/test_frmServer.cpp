/*
 * Tests the frmServer image location dialog, which stores a server name (a base path) and a server
 * folder under radovuRuri/ServerInfo. The fixture owns an AppFixture, and dialog() shows and
 * returns the loaded window. Each OK is checked for what it stores, for the live values in
 * app().g, for the messages it shows and for whether the window stays open. A missing folder is
 * created only after the user agrees, and a folder that cannot take files is refused with a
 * Critical message.
 */
#include "core/frmServer.h"
#include "support/AppFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using Icon = platform::Prompter::Icon;
using Answer = platform::Prompter::Answer;

namespace {

// Holds an AppFixture as a member instead of deriving from it. Every test therefore gets a new
// app, store and temporary dir.
class ImageLocationTest : public ::testing::Test {
protected:
    AppFixture f;
    ScriptedPrompter& prompter() { return f.prompter; }
    frmServer& dialog()
    {
        f.app->windows.show("frmServer");
        return *f.app->windows.get<frmServer>();
    }
    // "<missing>" marks a key that was never stored, as opposed to an empty value.
    QString stored(const char* key) { return f.settings.get("radovuRuri", "ServerInfo", key, "<missing>"); }
    // The Images folder is not created here; the tests that need it create it themselves.
    QString root() { return f.dir.filePath("Images"); }
    void set(frmServer& d, const QString& name, const QString& folder)
    {
        d.txtServerName->setText(name);
        d.txtServerFolder->setText(folder);
    }
};

}

TEST_F(ImageLocationTest, AnEmptyStoreShowsTheDesignedValues)
{
    frmServer& d = dialog();
    EXPECT_EQ(d.windowTitle(), "Image Location Configuration");
    // Patient images never go to the system's temporary folder, which a reboot may empty.
    EXPECT_EQ(d.txtServerName->text(), QDir(f.app->dataFolder).filePath("images"));
    EXPECT_EQ(d.txtServerFolder->text(), "ACQUIRE");
    EXPECT_FALSE(d.chkOverrideImgPath->isChecked());
    // Both boxes limit typing to 50 characters.
    EXPECT_EQ(d.txtServerName->maxLength(), 50);
    EXPECT_EQ(d.txtServerFolder->maxLength(), 50);
}

TEST_F(ImageLocationTest, OkKeepsAnExistingFolderAsTypedAndTheStationUsesItAtOnce)
{
    // Letters keep their case, and commas, quotes and other letters survive the store.
    const QString folder = "Store, \"Ä\"/Acquire";
    ASSERT_TRUE(QDir().mkpath(root() + "/" + folder));
    frmServer& d = dialog();
    d.txtServerName->setFocus();
    set(d, "  " + root() + " ", " " + folder + "  ");
    d.chkOverrideImgPath->setChecked(true);
    // The override tick is stored, and is checked below as "1" in the store.
    d.btnOk->click();

    ASSERT_EQ(prompter().messages(), QStringList {"Server Info successfully updated!"});
    EXPECT_EQ(prompter().calls[0].icon, Icon::Information);
    EXPECT_EQ(prompter().calls[0].title, QString());
    EXPECT_FALSE(f.app->windows.isLoaded("frmServer"));
    EXPECT_EQ(stored("Server_Name"), root());
    EXPECT_EQ(stored("Server_Folder"), folder);
    EXPECT_EQ(stored("chkOverrideImgPath"), "1");
    EXPECT_EQ(f.app->g.gServerName, root());
    EXPECT_EQ(f.app->g.gServerFolder, folder);
    // The override takes effect at the next start.
    EXPECT_EQ(f.app->g.gOverrideImgPath, "");

    frmServer& again = dialog();
    EXPECT_EQ(again.txtServerName->text(), root());
    EXPECT_EQ(again.txtServerFolder->text(), folder);
    EXPECT_TRUE(again.chkOverrideImgPath->isChecked());
    // No probe file is left behind.
    EXPECT_TRUE(
        QDir(root() + "/" + folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(ImageLocationTest, AMissingFolderIsOfferedToBeMadeAndKeptOnlyWhenMade)
{
    frmServer& d = dialog();
    set(d, root(), "store");
    // Answering No must create nothing, store nothing and keep the dialog open.
    prompter().answer(Answer::No);
    d.btnOk->click();
    ASSERT_EQ(prompter().calls.size(), 1);
    EXPECT_EQ(prompter().calls[0].buttons, platform::Prompter::Buttons::YesNo);
    // The question names the full folder, base path and folder name joined.
    EXPECT_TRUE(prompter().calls[0].text.contains(root() + "/store")) << prompter().calls[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root()));
    EXPECT_EQ(stored("Server_Name"), "<missing>");
    EXPECT_TRUE(d.isVisible());

    prompter().clear();
    prompter().answer(Answer::Yes);
    d.btnOk->click();
    EXPECT_TRUE(QFileInfo(root() + "/store").isDir());
    // The first message is the Yes/No question, so the success notice is the second one.
    EXPECT_EQ(prompter().messages().value(1), "Server Info successfully updated!");
    EXPECT_EQ(stored("Server_Folder"), "store");
}

TEST_F(ImageLocationTest, AFolderThatCannotTakeFilesIsRefusedWithItsReason)
{
    const QString file = f.dir.filePath("plain-file");
    // A plain file is created so that it can be used both as a folder and as the parent of a
    // folder.
    QFile(file).open(QIODevice::WriteOnly);
    const struct {
        QString name, folder;
        QString mentions;
    } cases[] = {
        // /proc takes no new files, whoever runs the test.
        {"/proc", "self", "Cannot write to the folder /proc/self"},
        {f.dir.path(), "plain-file", "is not a folder"},
        {file, "below", "Cannot create the folder"},
        {"", "store", "server name"},
        {root(), "  ", "server folder"},
    };
    for (const auto& c : cases) {
        prompter().clear();
        frmServer& d = dialog();
        set(d, c.name, c.folder);
        d.btnOk->click();
        const QStringList shown = prompter().messages();
        ASSERT_FALSE(shown.isEmpty()) << c.mentions.toStdString();
        EXPECT_TRUE(shown.last().contains(c.mentions)) << shown.join('\n').toStdString();
        EXPECT_EQ(prompter().calls.last().icon, Icon::Critical);
        EXPECT_TRUE(d.isVisible());
        // A refusal must store nothing and leave the live server name empty.
        EXPECT_EQ(stored("Server_Name"), "<missing>");
        EXPECT_EQ(f.app->g.gServerName, "");
        // Closing unloads the dialog, so the next case starts from a fresh load.
        d.btnClose->click();
    }
}

TEST_F(ImageLocationTest, EnterMovesFromNameToFolderToOkAndThenPressesIt)
{
    ASSERT_TRUE(QDir().mkpath(root() + "/store"));
    frmServer& d = dialog();
    set(d, root(), "store");
    d.txtServerName->setFocus();
    // Enter in the name box moves focus on, and Enter in the folder box moves it to OK without
    // pressing it. Only Enter on OK itself saves.
    QTest::keyClick(d.txtServerName, Qt::Key_Return);
    EXPECT_EQ(d.focusWidget(), d.txtServerFolder);
    QTest::keyClick(d.txtServerFolder, Qt::Key_Return);
    EXPECT_EQ(d.focusWidget(), d.btnOk);
    EXPECT_TRUE(prompter().messages().isEmpty());
    QTest::keyClick(d.btnOk, Qt::Key_Return);
    EXPECT_EQ(prompter().messages(), QStringList {"Server Info successfully updated!"});
    EXPECT_EQ(stored("Server_Folder"), "store");
}
