/*
 * Tests the exam picker for one modality: its search, its three ways to choose a row, its cancels,
 * and the add, rename and delete that write to pacs.tblExam. Each test hands pick a step that acts
 * on the window as a person would, then reads the chosen exam (if any) and the table. The fixture
 * seeds three US exams and one CR exam. The CR exam reuses the code US1, so the tests can show
 * that codes are kept per modality.
 */
#include "refdata/frmExams.h"
#include "support/PickerSteps.h"
#include "support/SignedInFixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Icon = platform::Prompter::Icon;

namespace {

class ExamsTest : public SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // A failed sign-in or database setup in the base fixture ends SetUp here, so no rows are
        // seeded into a missing database.
        if (HasFatalFailure())
            return;
        dbrows::insertExam(db(), "US1", "ABDOMEN", "US");
        dbrows::insertExam(db(), "US2", "CØR ÉCHO", "US");
        dbrows::insertExam(db(), "US3", "PELVIS", "US");
        // Same code as the first US exam but another modality; the update and delete tests check
        // that this row is never touched.
        dbrows::insertExam(db(), "US1", "CHEST", "CR");
    }

    // Registers the step as the answer for the next showing of "frmExams", then shows it for the
    // modality. The result is the chosen exam, or empty when the showing ends without a choice.
    std::optional<PickedExam> pick(std::function<void(frmExams&)> step, const QString& modality = "US")
    {
        answers["frmExams"] = actOn<frmExams>(std::move(step));
        return app().windows.pick<PickedExam>("frmExams", {modality});
    }
    // Names of the exams with the code, per modality: "US:ABDOMEN".
    QStringList examRows(const QString& code)
    {
        // Sorting by modality and then name makes the list comparable with a fixed expectation,
        // e.g. "CR:CHEST" before "US:…".
        const platform::SqlResult r = db().query("SELECT modality_code, exam_name FROM pacs.tblExam "
                                                 "WHERE exam_id = ? ORDER BY modality_code, exam_name",
            {code});
        QStringList rows;
        for (int i = 0; i < r.rows.size(); ++i)
            rows << r.text(i, "modality_code") + ":" + r.text(i, "exam_name");
        return rows;
    }
};

TEST_P(ExamsTest, OpensWithTheModalitysExamsByNameAndSearchesByTheNamesBeginning)
{
    struct Case {
        QString typed;
        QStringList names;
    };
    // The expected names follow the window's order by name, and show the match is a prefix match
    // that ignores case and surrounding spaces. No match leaves one row whose name cell is empty.
    const QVector<Case> cases = {
        {"", {"ABDOMEN", "CØR ÉCHO", "PELVIS"}},
        {"pel", {"PELVIS"}},
        {"cør é", {"CØR ÉCHO"}},
        {"  ab ", {"ABDOMEN"}},
        // The typed wildcard keeps its meaning: a search within the names.
        {"%écho", {"CØR ÉCHO"}},
        {"zz", {""}},
    };
    for (const Case& c : cases) {
        QStringList shown, headings;
        QString title;
        bool selectEnabled = false, gridEnabled = false;
        pick([&](frmExams& w) {
            title = w.windowTitle();
            for (int col = 0; col < w.grid->columnCount(); ++col)
                headings << w.grid->horizontalHeaderItem(col)->text();
            // Focus first, so the typed keys and the Return that starts the search reach the
            // search box.
            w.txtSearch->setFocus();
            typeText(w.txtSearch, c.typed);
            QTest::keyClick(w.txtSearch, Qt::Key_Return);
            shown = columnTexts(w.grid, 1);
            selectEnabled = w.btnSelect->isEnabled();
            gridEnabled = w.grid->isEnabled();
        });
        EXPECT_EQ(shown, c.names) << c.typed.toStdString();
        // Select is expected enabled exactly when rows were found, i.e. when the list is not the
        // single empty row.
        EXPECT_EQ(selectEnabled, c.names != QStringList {""}) << c.typed.toStdString();
        EXPECT_EQ(gridEnabled, selectEnabled);
        // The leading space in the title is part of the expected text.
        EXPECT_EQ(title, " Exams");
        EXPECT_EQ(headings, (QStringList {"Exam ID", "Exam Name", "Mod."}));
    }
}

TEST_P(ExamsTest, SelectDoubleClickAndEnterChooseTheCurrentRow)
{
    const std::vector<std::function<void(frmExams&)>> ways = {
        [](frmExams& w) {
            // Row 2 of the US list sorted by name is PELVIS, so every way below must return US3.
            w.grid->setCurrentCell(2, 0);
            w.btnSelect->click();
        },
        [](frmExams& w) { doubleClickRow(w.grid, 2); },
        [](frmExams& w) {
            w.grid->setCurrentCell(2, 0);
            w.grid->setFocus();
            QTest::keyClick(w.grid, Qt::Key_Return);
        },
    };
    for (const auto& way : ways) {
        const std::optional<PickedExam> exam = pick(way);
        ASSERT_TRUE(exam.has_value());
        EXPECT_EQ(exam->examId, "US3");
        EXPECT_EQ(exam->examName, "PELVIS");
    }
}

TEST_P(ExamsTest, CloseEscAndTheCloseBoxAreACancelNeverAnEarlierChoice)
{
    const std::vector<std::function<void(frmExams&)>> cancels = {
        [](frmExams& w) { w.btnClose->click(); },
        [](frmExams& w) { QTest::keyClick(w.txtSearch, Qt::Key_Escape); },
        [](frmExams& w) { w.close(); },
    };
    for (const auto& cancel : cancels) {
        // A real choice is made first, so each cancel that follows must not hand back that earlier
        // exam.
        ASSERT_TRUE(pick([](frmExams& w) { w.btnSelect->click(); }).has_value());
        EXPECT_FALSE(pick(cancel).has_value());
    }
}

TEST_P(ExamsTest, EachShowingListsTheModalityItIsGiven)
{
    QStringList us, cr;
    pick([&](frmExams& w) { us = columnTexts(w.grid, 2); });
    pick([&](frmExams& w) { cr = columnTexts(w.grid, 2); }, "CR");
    EXPECT_EQ(us, (QStringList {"US", "US", "US"}));
    EXPECT_EQ(cr, QStringList {"CR"});
}

TEST_P(ExamsTest, AddTakesANewCodeOfTheModalityAndRefusesWhatIsMissingOrTaken)
{
    struct Case {
        QString id, name, message;
    };
    // Each case fails a different check, in the window's order: missing code, blank name, then a
    // code already used in the same modality.
    const QVector<Case> cases = {
        {"", "KNEE", "Exam ID is required!"},
        {"US9", "  ", "Exam Name is required!"},
        {"US3", "PELVIS AGAIN", "Exam ID \"US3\" is already in the US exams. Nothing was written."},
    };
    for (const Case& c : cases) {
        prompter().clear();
        pick([&](frmExams& w) {
            w.txtExamIDAdd->setText(c.id);
            w.txtExamNameAdd->setText(c.name);
            w.cmdAdd->click();
        });
        ASSERT_EQ(prompter().messages(), QStringList {c.message});
        EXPECT_EQ(prompter().calls.last().icon, Icon::Critical);
    }
    // Four rows are still the four seeded ones: none of the refused adds wrote anything.
    EXPECT_EQ(db().query("SELECT COUNT(*) AS n FROM pacs.tblExam").value(0, "n").toInt(), 4);

    // A code of another modality is free here, and the new exam is listed at once.
    QStringList listed;
    // US3 exists only under US, so adding it under CR must succeed.
    pick(
        [&](frmExams& w) {
            w.txtExamIDAdd->setText("US3");
            w.txtExamNameAdd->setText("DOPPLER & FLOW");
            w.cmdAdd->click();
            listed = columnTexts(w.grid, 1);
        },
        "CR");
    EXPECT_EQ(listed, (QStringList {"CHEST", "DOPPLER & FLOW"}));
    // Both rows now share the code US3, one per modality.
    EXPECT_EQ(examRows("US3"), (QStringList {"CR:DOPPLER & FLOW", "US:PELVIS"}));
}

TEST_P(ExamsTest, UpdateRenamesTheClickedExamOfThisModalityOnly)
{
    QString label;
    QStringList listed;
    pick([&](frmExams& w) {
        // Clicking a row loads its code into the label and the add boxes, so the rename below
        // targets US1 under US.
        clickRow(w.grid, 0);
        label = w.lblExamID->text();
        EXPECT_EQ(w.txtExamIDAdd->text(), "US1");
        EXPECT_EQ(w.txtExamNameAdd->text(), "ABDOMEN");
        w.txtExamNameAdd->setText("ABDOMEN COMPLETE");
        w.cmdUpdate->click();
        listed = columnTexts(w.grid, 1);
    });
    EXPECT_EQ(label, "US1");
    EXPECT_EQ(listed, (QStringList {"ABDOMEN COMPLETE", "CØR ÉCHO", "PELVIS"}));
    // The CR exam with the same code keeps its name.
    EXPECT_EQ(examRows("US1"), (QStringList {"CR:CHEST", "US:ABDOMEN COMPLETE"}));

    // A code the modality lacks changes nothing and says so.
    pick([](frmExams& w) {
        w.txtExamIDAdd->setText("CR9");
        w.txtExamNameAdd->setText("X");
        w.cmdUpdate->click();
    });
    // The prompter is not cleared in this test, so a list holding only this message also means the
    // rename above prompted nothing.
    EXPECT_EQ(prompter().messages(), QStringList {"Exam ID \"CR9\" is not in the US exams. Nothing was changed."});
}

TEST_P(ExamsTest, DeleteRemovesTheCurrentExamFromThisModalityOnlyAndNothingWithoutARow)
{
    QStringList listed;
    const std::optional<PickedExam> chosen = pick([&](frmExams& w) {
        w.grid->setCurrentCell(0, 0);
        w.cmdDel->click();
        listed = columnTexts(w.grid, 1);
        // Closing after the delete makes this showing a cancel, so no exam is returned.
        w.btnClose->click();
    });
    EXPECT_FALSE(chosen.has_value());
    EXPECT_EQ(listed, (QStringList {"CØR ÉCHO", "PELVIS"}));
    EXPECT_EQ(examRows("US1"), QStringList {"CR:CHEST"});

    // An MR exam is added. The window is shown for "MR2", which lists no rows, so Delete has
    // nothing current to remove.
    dbrows::insertExam(db(), "", "NAMELESS", "MR");
    pick([](frmExams& w) { w.cmdDel->click(); }, "MR2");
    // Four seeded rows, minus the deleted US1 exam, plus the nameless MR exam: 4 − 1 + 1 = 4, so
    // the last Delete removed nothing.
    EXPECT_EQ(db().query("SELECT COUNT(*) AS n FROM pacs.tblExam").value(0, "n").toInt(), 4);
}

TEST_P(ExamsTest, PlacementIsKeptFromOneShowingToTheNext)
{
    pick([](frmExams& w) {
        // The window is moved and then closed; the next showing must open at this same spot.
        w.move(123, 77);
        w.btnClose->click();
    });
    QPoint at;
    pick([&](frmExams& w) { at = w.pos(); });
    EXPECT_EQ(at, QPoint(123, 77));
}

TV_DB_TEST_SUITE(ExamsTest);

}
