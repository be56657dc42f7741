/*
 * Tests the technologist picker against a database seeded with three technologists. It checks the
 * opening state, the last-name prefix search, picking a row, the ways to cancel, and adding or
 * updating rows including refused input. Every test drives the dialog through pick: the scripted
 * step is stored as the answer for "frmSelectTech", and the registry's pick returns the chosen
 * PickedTechnologist, or an empty optional on cancel. rowsOf reads the table directly, so database
 * checks do not depend on what the grid shows.
 */
#include "refdata/frmSelectTech.h"
#include "support/PickerSteps.h"
#include "support/SignedInFixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Icon = platform::Prompter::Icon;

namespace {

class SelectTechTest : public SignedInFixture {
protected:
    // The seeded rows give a leading-zero ID ("0012"), an accented last name and an empty middle
    // name; the first test expects them listed as 77, 1001, 0012, the ascending order of SMITH,
    // TECH, ŽÁK.
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // If the signed-in setup failed fatally, the database may be unusable, so no rows are
        // inserted.
        if (HasFatalFailure())
            return;
        insertTechnologist("0012", "ŽÁK", "JAN", "");
        insertTechnologist("1001", "TECH", "ONE", "A");
        insertTechnologist("77", "SMITH", "ANN", "B");
    }

    void insertTechnologist(const QString& id, const QString& last, const QString& first, const QString& middle)
    {
        // A failed ASSERT here only leaves this helper, so SetUp goes on with the next insert
        // while the test is already marked failed.
        ASSERT_TRUE(db().exec("INSERT INTO pacs.tblTechnologist (technologist_id, name_last, name_first, "
                              "name_middle) VALUES (?, ?, ?, ?)",
                            {id, last, first, middle})
                        .ok());
    }
    // The step runs inside the modal dialog that windows.pick shows; it must be registered before
    // the pick call or the dialog would get no scripted answer.
    std::optional<PickedTechnologist> pick(std::function<void(frmSelectTech&)> step)
    {
        answers["frmSelectTech"] = actOn<frmSelectTech>(std::move(step));
        return app().windows.pick<PickedTechnologist>("frmSelectTech");
    }
    QStringList rowsOf(const QString& id)
    {
        // Each matching row becomes one "last|first|middle" string, e.g. "ŽÁK|JAN|" for 0012,
        // whose middle name is empty.
        const platform::SqlResult r = db().query("SELECT name_last, name_first, name_middle FROM pacs.tblTechnologist "
                                                 "WHERE technologist_id = ?",
            {id});
        QStringList rows;
        for (int i = 0; i < r.rows.size(); ++i)
            rows << QStringList {r.text(i, "name_last"), r.text(i, "name_first"), r.text(i, "name_middle")}.join("|");
        return rows;
    }
};

TEST_P(SelectTechTest, OpensWithEveryTechnologistAndSearchesByTheBeginningOfTheLastName)
{
    struct Case {
        QString typed;
        QStringList ids;
    };
    // A search with no match ("x") is expected to leave one row with an empty ID rather than an
    // empty grid.
    const QVector<Case> cases = {{"", {"77", "1001", "0012"}}, {"te", {"1001"}}, {"žá", {"0012"}}, {"x", {""}}};
    for (const Case& c : cases) {
        QStringList ids, headings, opened;
        QString title, label;
        bool searchHasFocus = false, selectEnabled = false, searchKeptFocus = false, searchKeptFocusAgain = false;
        pick([&](frmSelectTech& w) {
            title = w.windowTitle();
            label = w.lblExamID->text();
            searchHasFocus = w.txtSearch->hasFocus();
            opened = columnTexts(w.grid, 0);
            for (int col = 0; col < w.grid->columnCount(); ++col)
                headings << w.grid->horizontalHeaderItem(col)->text();
            typeText(w.txtSearch, c.typed);
            QTest::keyClick(w.txtSearch, Qt::Key_Return);
            ids = columnTexts(w.grid, 0);
            selectEnabled = w.btnSelect->isEnabled();
            searchKeptFocus = w.txtSearch->hasFocus();
            // A second search by button must keep the focus and return the same rows as the Return
            // key did.
            w.btnSearch->click();
            searchKeptFocusAgain = w.txtSearch->hasFocus() && columnTexts(w.grid, 0) == ids;
        });
        EXPECT_EQ(ids, c.ids) << c.typed.toStdString();
        // Select is expected to be disabled exactly when the grid holds only the blank no-match
        // row.
        EXPECT_EQ(selectEnabled, c.ids != QStringList {""});
        // Unlike the exam picker's, this search leaves the keyboard where it was, also when it finds rows.
        EXPECT_TRUE(searchKeptFocus);
        EXPECT_TRUE(searchKeptFocusAgain);
        EXPECT_EQ(opened, (QStringList {"77", "1001", "0012"}));
        EXPECT_TRUE(searchHasFocus);
        EXPECT_EQ(title, " Technologist ");
        EXPECT_EQ(label, "UserID");
        EXPECT_EQ(headings, (QStringList {"User ID", "Last Name", "First Name", "Middle Name"}));
    }
}

TEST_P(SelectTechTest, ACodeWithLeadingZerosComesBackAsTyped)
{
    // Row 2 is the third listed, 0012; the ID must come back as the text "0012", not as the number
    // 12.
    const std::optional<PickedTechnologist> tech = pick([](frmSelectTech& w) { doubleClickRow(w.grid, 2); });
    ASSERT_TRUE(tech.has_value());
    EXPECT_EQ(tech->id, "0012");
    EXPECT_EQ(tech->lastName, "ŽÁK");
    EXPECT_EQ(tech->firstName, "JAN");
    EXPECT_EQ(tech->middleName, "");
}

TEST_P(SelectTechTest, EscCloseAndTheCloseBoxAreACancelNeverAnEarlierChoice)
{
    const std::vector<std::function<void(frmSelectTech&)>> cancels = {
        [](frmSelectTech& w) { w.btnClose->click(); },
        [](frmSelectTech& w) { QTest::keyClick(w.btnSearch, Qt::Key_Escape); },
        [](frmSelectTech& w) { w.close(); },
    };
    for (const auto& cancel : cancels) {
        // A real choice is made first, so a cancel that returned a value would show that an
        // earlier choice was reused.
        ASSERT_TRUE(pick([](frmSelectTech& w) {
            w.grid->setFocus();
            // Return on the focused grid picks its current row.
            QTest::keyClick(w.grid, Qt::Key_Return);
        }).has_value());
        EXPECT_FALSE(pick(cancel).has_value());
    }
}

TEST_P(SelectTechTest, AddAndUpdateMaintainTheListAndRefuseWhatCannotBeKept)
{
    QStringList afterAdd;
    pick([&](frmSelectTech& w) {
        w.txtExamIDAdd->setText("0042");
        w.txtExamNameLast->setText("NEW");
        w.txtExamNameFirst->setText("TÉCH");
        // After the add, 0042 (last name NEW) is expected at the top of the list, ahead of the
        // seeded rows.
        w.cmdAdd->click();
        afterAdd = columnTexts(w.grid, 0);
        // Clicking a row loads it into the edit boxes; lblExamID then shows its ID, which
        // cmdUpdate uses to pick the row it changes.
        clickRow(w.grid, 0);
        EXPECT_EQ(w.lblExamID->text(), "0042");
        w.txtExamNameMiddle->setText("Q");
        w.cmdUpdate->click();
    });
    EXPECT_EQ(afterAdd, (QStringList {"0042", "77", "1001", "0012"}));
    EXPECT_EQ(rowsOf("0042"), QStringList {"NEW|TÉCH|Q"});
    EXPECT_TRUE(prompter().messages().isEmpty());

    struct Case {
        const char* button;
        QString id, last, message;
    };
    // The limits are 20 characters for the ID and 50 for the last name, so 21 ones and 51 L's are
    // each one over; "9" with a blank last name checks that a space counts as empty.
    const QVector<Case> refused = {
        {"cmdAdd", "", "X", "ID is required!"},
        {"cmdAdd", "9", " ", "Last Name is required!"},
        {"cmdAdd", "0012", "TWIN", "ID \"0012\" is already a technologist's. Nothing was written."},
        {"cmdAdd", QString(21, '1'), "LONG",
            "ID \"111111111111111111111\" is longer than 20 characters. Nothing was written."},
        {"cmdUpdate", "404", "NOBODY", "No technologist has the ID \"404\". Nothing was changed."},
        {"cmdUpdate", "0012", QString(51, 'L'),
            "Last Name \"" + QString(51, 'L') + "\" is longer than 50 characters. Nothing was written."},
    };
    for (const Case& c : refused) {
        prompter().clear();
        pick([&](frmSelectTech& w) {
            // Set as a program would: the box limits hold for typing only.
            w.txtExamIDAdd->setMaxLength(32767);
            w.txtExamNameLast->setMaxLength(32767);
            w.txtExamIDAdd->setText(c.id);
            w.txtExamNameLast->setText(c.last);
            // The button is found by object name, so the case table can name either cmdAdd or
            // cmdUpdate.
            w.findChild<QPushButton*>(c.button)->click();
        });
        // Each refusal must give exactly one message, shown with the critical icon.
        EXPECT_EQ(prompter().messages(), QStringList {c.message});
        EXPECT_EQ(prompter().calls.value(0).icon, Icon::Critical);
    }
    // The count of 4 is the three seeded rows plus 0042, so no refused add wrote a row, and the
    // refused update left 0012 as seeded.
    EXPECT_EQ(rowsOf("0012"), QStringList {"ŽÁK|JAN|"});
    EXPECT_EQ(db().query("SELECT COUNT(*) AS n FROM pacs.tblTechnologist").value(0, "n").toInt(), 4);
}

TV_DB_TEST_SUITE(SelectTechTest);

}
