/*
 * Checks the NumbersOnly key filter and its installer, Required's message for an empty value, and
 * ShowOpenDialog's conversion of pipe-separated filters into Qt's ";;" list. It also checks that
 * LogMessage appends to a log window and starts anew once that window closes.
 */
#include "core/frmLog.h"
#include "support/AppFixture.h"
#include "ui/modMain.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(NumbersOnly, LetsDigitsAndControlKeysThrough)
{
    struct Case {
        int key;
        int expected;
    } cases[] = {{'7', '7'}, {'0', '0'}, {'a', 0}, {'A', 0}, {' ', 0}, {'-', 0}, {8, 8}, {9, 9}, {13, 13}, {27, 27}};
    for (const Case& c : cases)
        EXPECT_EQ(modMain::NumbersOnly(c.key), c.expected) << c.key;
}

TEST(NumbersOnly, FiltersTypedKeysButNotPastedText)
{
    QLineEdit box;
    modMain::installNumbersOnly(&box);
    // Only the typed digits survive, so "1a2 b3" leaves "123".
    QTest::keyClicks(&box, "1a2 b3");
    EXPECT_EQ(box.text(), "123");
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), "12");
    // insert adds text without key events, so the filter does not see the x.
    box.insert("x9");
    EXPECT_EQ(box.text(), "12x9");
}

TEST(Required, AnEmptyValueShowsTheMessageWithTheStopIconAndAnEmptyTitle)
{
    ScriptedPrompter prompter;
    EXPECT_FALSE(modMain::Required(prompter, "", "Patient ID is required!"));
    ASSERT_EQ(prompter.calls.size(), 1);
    EXPECT_EQ(prompter.calls[0].text, "Patient ID is required!");
    EXPECT_EQ(prompter.calls[0].icon, platform::Prompter::Icon::Critical);
    EXPECT_EQ(prompter.calls[0].title, QString(""));

    // A single space counts as a value: Required returns true and shows no second message.
    EXPECT_TRUE(modMain::Required(prompter, " ", "Patient ID is required!"));
    EXPECT_EQ(prompter.calls.size(), 1);
}

TEST(ShowOpenDialog, TurnsThePipeFilterIntoTheDialogsListAndPassesTheAnswer)
{
    ScriptedPrompter prompter;
    // This is the path the scripted dialog answers with, and ShowOpenDialog returns it unchanged.
    prompter.type(QString("/videos/clip.avi"));
    EXPECT_EQ(modXCopy::ShowOpenDialog(prompter, "AVI files (*.avi)|*.avi|All|*.*", "Open Video", "/videos"),
        "/videos/clip.avi");
    // Each description|pattern pair becomes "description (pattern)", and the pairs are joined with
    // ";;".
    EXPECT_EQ(prompter.calls[0].filter, "AVI files (*.avi);;All (*.*)");
    EXPECT_EQ(prompter.calls[0].title, QString("Open Video"));
    // The second call returns an empty path.
    EXPECT_EQ(modXCopy::ShowOpenDialog(prompter, "AVI files (*.avi)|*.avi", "Open Video", ""), "");
}

// The dialog reads an entry's patterns from its last bracket, so that bracket must hold the patterns as given.
TEST(ShowOpenDialog, EveryEntryEndsWithItsPatternsIntact)
{
    // A bracket that already holds the patterns is kept as it is; any other description gets the
    // patterns appended in a new bracket. Semicolons become spaces, and empty patterns and a
    // trailing "|" are dropped.
    const struct {
        const char* filter;
        const char* expected;
    } cases[] = {
        {"Video (avi)|*.avi", "Video (avi) (*.avi)"},
        {"Video|*.avi", "Video (*.avi)"},
        {"Video (*.avi)|*.avi", "Video (*.avi)"},
        {"Video (*.mpg)|*.avi", "Video (*.mpg) (*.avi)"},
        {"Video|*.avi;*.mpg;*.MP4", "Video (*.avi *.mpg *.MP4)"},
        {"Video|*.avi; *.mpg;", "Video (*.avi *.mpg)"},
        {"Video (avi, mpg)|*.avi;*.mpg|All files|*.*", "Video (avi, mpg) (*.avi *.mpg);;All files (*.*)"},
        {"Pictures (bmp)|*.bmp|Video (avi)|*.avi|", "Pictures (bmp) (*.bmp);;Video (avi) (*.avi)"},
        {"Clip list|clips.txt", "Clip list (clips.txt)"},
    };
    for (const auto& c : cases) {
        ScriptedPrompter prompter;
        // Each case needs one answer so the dialog returns.
        prompter.type(QString());
        modXCopy::ShowOpenDialog(prompter, c.filter, "Open Video", "");
        ASSERT_EQ(prompter.calls.size(), 1) << c.filter;
        EXPECT_EQ(prompter.calls[0].filter.toStdString(), c.expected);
    }
}

TEST(LogMessage, AppendsLinesAndStartsAnewAfterTheWindowCloses)
{
    AppFixture f;
    modMain::LogMessage(*f.app, "A");
    modMain::LogMessage(*f.app, "B");
    auto* log = f.app->windows.get<frmLog>();
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->isVisible());
    // Each message is added after a newline, so the text begins with one.
    EXPECT_EQ(log->text(), "\nA\nB");

    log->close();
    // Closing the log stored its placement, and the next message opens a log that holds only the
    // new line.
    modMain::LogMessage(*f.app, "C");
    EXPECT_EQ(f.app->windows.get<frmLog>()->text(), "\nC");
    EXPECT_EQ(f.settings.get("PACS", "WindowSize", "Log Width").isEmpty(), false);
}
