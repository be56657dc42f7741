/*
 * Drives the frmExamCoded window, a picker for coded interpretation texts, through scripted
 * dialogs. The fixture seeds exams, one hospital exam, doctors of whom two are radiologists, and
 * five texts, keeping three of their ids. pick registers a step to run inside the modal window and
 * opens it through app().windows.pick with a request of exam id, exam name, radiologist id and
 * radiologist name. It returns the chosen text, or nothing when the window closed without a
 * choice. Steps read the grid through shown, click buttons and answer the add, edit and
 * radiologist dialogs through the same answers map, while prompter() records and answers message
 * boxes.
 */
#include "refdata/frmExamCode_Add.h"
#include "refdata/frmExamCode_Edit.h"
#include "refdata/frmExamCoded.h"
#include "support/PickerSteps.h"
#include "support/SignedInFixture.h"
#include "support/StandInPicker.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using platform::Prompter;

namespace {

// Quotes, an ampersand, an apostrophe, newlines and leading blanks check that a text is stored and
// shown exactly as typed.
const QString kQuoted = QStringLiteral("Liver \"normal\" & spleen's size OK.\nNo stones.\n  Indented line.");

class ExamCodedTest : public SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        if (HasFatalFailure())
            return;
        // CR1 belongs to another modality and never appears in the station lists below.
        dbrows::insertExam(db(), "US1", "ABDOMEN", "US");
        dbrows::insertExam(db(), "US2", "THYROID", "US");
        dbrows::insertExam(db(), "CR1", "CHEST", "CR");
        // X1 exists only in the hospital exam table read when gUsePacsDBExamCodes is 0.
        ASSERT_TRUE(db().exec("INSERT INTO build_file.tbcoxrayExam (exam_id, exam_name) VALUES ('X1', 'SKULL')").ok());
        // Doctors 5 and 6 are radiologists (Y) and 7 is not; 6 has a NULL middle name.
        insertDoctor(5, "O'BRIEN", "RADIA", "X", "Y");
        insertDoctor(6, "ADAMS", "ZOE", QVariant(), "Y");
        insertDoctor(7, "REFERRER", "NOT", "A", "N");
        // Thyroid texts with and without a radiologist plus the quoted abdomen text; their ids
        // serve later lookups of the stored row.
        thyroidAdams = insertText("US2", "Thyroid by Adams.", 6);
        thyroidPlain = insertText("US2", "Thyroid normal.", QVariant());
        abdomenQuoted = insertText("US1", kQuoted, 5);
        insertText("CR1", "Chest clear.", QVariant());
        insertText("X1", "Skull intact.", 5);
    }

    void insertDoctor(int id, const QString& last, const QString& first, const QVariant& middle, const QString& rad)
    {
        ASSERT_TRUE(db().exec("INSERT INTO pacs.tblDoctor (doctor_id, name_last, name_first, name_middle, radiologist) "
                              "VALUES (?, ?, ?, ?, ?)",
                            {id, last, first, middle, rad})
                        .ok());
    }
    // The largest examcode_id after the insert is taken as the new row's id.
    qlonglong insertText(const QString& exam, const QString& text, const QVariant& radiologist)
    {
        EXPECT_TRUE(db().exec("INSERT INTO pacs.tblExamCode (exam_id, examcode, radiologist_id) VALUES (?, ?, ?)",
                            {exam, text, radiologist})
                        .ok());
        return db().query("SELECT MAX(examcode_id) AS id FROM pacs.tblExamCode").value(0, "id").toLongLong();
    }
    std::optional<PickedInterpretation> pick(
        std::function<void(frmExamCoded&)> step, const PickedInterpretation::Request& request = {})
    {
        // The step is registered under the window's name before the window opens modally.
        answers["frmExamCoded"] = actOn<frmExamCoded>(std::move(step));
        return app().windows.pick<PickedInterpretation>("frmExamCoded", request);
    }
    // Rows of the grid as "exam name|radiologist|text".
    static QStringList shown(const frmExamCoded& w)
    {
        QStringList rows;
        for (int r = 0; r < w.fgridExam->rowCount(); ++r) {
            QStringList cells;
            for (int c = 2; c <= 4; ++c)
                cells << (w.fgridExam->item(r, c) ? w.fgridExam->item(r, c)->text() : QString());
            rows << cells.join('|');
        }
        return rows;
    }
    platform::SqlResult textRow(qlonglong id)
    {
        return db().query("SELECT exam_id, examcode, radiologist_id, by_created, by_updated, date_updated "
                          "FROM pacs.tblExamCode WHERE examcode_id = ?",
            {id});
    }

    // Ids of seeded texts, set in SetUp.
    qlonglong thyroidAdams = 0, thyroidPlain = 0, abdomenQuoted = 0;
};

TEST_P(ExamCodedTest, TheStationVariantListsTheStationModalitysTextsByExamThenRadiologist)
{
    QStringList rows, headings;
    QString title;
    bool selectShown = false;
    pick([&](frmExamCoded& w) {
        title = w.windowTitle();
        selectShown = w.cmdSelect->isVisible();
        rows = shown(w);
        for (int c = 0; c < w.fgridExam->columnCount(); ++c)
            if (!w.fgridExam->isColumnHidden(c))
                headings << w.fgridExam->horizontalHeaderItem(c)->text();
    });
    EXPECT_EQ(title, "Coded Interpretations");
    EXPECT_TRUE(selectShown);
    EXPECT_EQ(headings, (QStringList {"Exam ID", "Exam Name", "Radiologist", "Exam_Code"}));
    // Rows are ordered by exam name, and within THYROID the text without a radiologist comes
    // first; names show as LAST, FIRST MIDDLE, and Adams' NULL middle adds nothing.
    EXPECT_EQ(rows,
        (QStringList {"ABDOMEN|O'BRIEN, RADIA X|" + kQuoted, "THYROID||Thyroid normal.",
            "THYROID|ADAMS, ZOE|Thyroid by Adams."}));
}

TEST_P(ExamCodedTest, TheFiltersAreTheExamNamesBeginningAndTheRadiologist)
{
    struct Case {
        PickedInterpretation::Request request;
        QStringList rows;
    };
    // The exam name filter matches from the start without regard to case (thy finds THYROID) while
    // exam id US1 does not narrow the list; a radiologist id keeps only that radiologist's texts.
    // CHEST is no station exam, so the grid holds one empty row and is disabled.
    const QVector<Case> cases = {
        {{"US1", "thy", "", ""}, {"THYROID||Thyroid normal.", "THYROID|ADAMS, ZOE|Thyroid by Adams."}},
        {{"", "", "6", "ADAMS, ZOE"}, {"THYROID|ADAMS, ZOE|Thyroid by Adams."}},
        {{"", "CHEST", "", ""}, {"||"}},
    };
    for (const Case& c : cases) {
        QStringList rows;
        bool gridEnabled = true;
        pick(
            [&](frmExamCoded& w) {
                rows = shown(w);
                gridEnabled = w.fgridExam->isEnabled();
            },
            c.request);
        EXPECT_EQ(rows, c.rows) << c.request.examName.toStdString();
        EXPECT_EQ(gridEnabled, c.rows != QStringList {"||"});
    }
}

TEST_P(ExamCodedTest, TheHospitalVariantListsByTheHospitalExamsWithoutTheTexts)
{
    // With gUsePacsDBExamCodes 0 the list comes from the hospital exam table, so only SKULL
    // appears with an empty text column, yet Select still returns the stored text.
    app().g.gUsePacsDBExamCodes = 0;
    QStringList rows;
    const std::optional<PickedInterpretation> chosen = pick([&](frmExamCoded& w) {
        rows = shown(w);
        w.cmdSelect->click();
    });
    EXPECT_EQ(rows, QStringList {"SKULL|O'BRIEN, RADIA X|"});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->text, "Skull intact.");
}

TEST_P(ExamCodedTest, ADoubleClickSelectsWhileEnterOnTheListEdits)
{
    // A double-click on row 0 returns its text at once.
    const std::optional<PickedInterpretation> chosen = pick([](frmExamCoded& w) { doubleClickRow(w.fgridExam, 0, 1); });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->text, kQuoted);

    // Enter on the grid opens the edit dialog instead of choosing, and closing afterwards returns
    // nothing; modalShown records both picker openings and the edit dialog.
    const std::optional<PickedInterpretation> edited = pick([](frmExamCoded& w) {
        w.fgridExam->setCurrentCell(1, 1);
        w.fgridExam->setFocus();
        QTest::keyClick(w.fgridExam, Qt::Key_Return);
        w.btnClose->click();
    });
    EXPECT_FALSE(edited.has_value());
    EXPECT_EQ(modalShown, (QStringList {"frmExamCoded", "frmExamCoded", "frmExamCode_Edit"}));
}

TEST_P(ExamCodedTest, SelectOnAnEmptyListAndEveryCloseChooseNothing)
{
    // Select on the unfiltered list without picking a row still returns a value.
    ASSERT_TRUE(pick([](frmExamCoded& w) { w.cmdSelect->click(); }).has_value());
    bool open = false;
    // On the list emptied by NONE, Select chooses nothing and the window stays open; that pick
    // ends without a value, as do Escape in the search box and closing the window.
    EXPECT_FALSE(pick(
        [&](frmExamCoded& w) {
            w.cmdSelect->click();
            open = w.isVisible();
        },
        {"", "NONE", "", ""})
                     .has_value());
    EXPECT_TRUE(open);
    EXPECT_FALSE(pick([](frmExamCoded& w) { QTest::keyClick(w.txtSearch, Qt::Key_Escape); }).has_value());
    EXPECT_FALSE(pick([](frmExamCoded& w) { w.close(); }).has_value());
}

TEST_P(ExamCodedTest, DeleteAsksFirstAndEditWithoutARowSaysSo)
{
    // Answers are queued in order: the first delete is declined, the second accepted.
    prompter().answer(Prompter::Answer::No);
    prompter().answer(Prompter::Answer::Yes);
    QStringList afterDelete;
    pick([&](frmExamCoded& w) {
        // Row 1 is the THYROID text without a radiologist.
        w.fgridExam->setCurrentCell(1, 1);
        w.btnDelete->click();
        w.btnDelete->click();
        afterDelete = shown(w);
    });
    ASSERT_EQ(prompter().calls.size(), 2);
    const ScriptedPrompter::Call& ask = prompter().calls.first();
    EXPECT_EQ(ask.text, "Selected Exam Code will be deleted.  Are you sure?");
    EXPECT_EQ(ask.buttons, Prompter::Buttons::YesNo);
    EXPECT_EQ(ask.icon, Prompter::Icon::None);
    EXPECT_EQ(ask.title, QString(""));
    // Only the accepted delete removed the row, and the grid was relisted without it.
    EXPECT_TRUE(textRow(thyroidPlain).empty());
    EXPECT_EQ(
        afterDelete, (QStringList {"ABDOMEN|O'BRIEN, RADIA X|" + kQuoted, "THYROID|ADAMS, ZOE|Thyroid by Adams."}));

    prompter().clear();
    // The NONE filter empties the list, so Edit has no row and says so with a critical icon.
    pick([](frmExamCoded& w) { w.btnEdit->click(); }, {"", "NONE", "", ""});
    EXPECT_EQ(prompter().messages(), QStringList {"No record to edit!"});
    EXPECT_EQ(prompter().calls.last().icon, Prompter::Icon::Critical);
}

TEST_P(ExamCodedTest, DeleteWithAnEmptyListAsksAndDeletesNothing)
{
    const qlonglong before = db().query("SELECT COUNT(*) AS n FROM pacs.tblExamCode").value(0, "n").toLongLong();
    // Both answers are tried: the question is asked either way, yet the grid and the row count
    // stay as they were.
    for (const Prompter::Answer answer : {Prompter::Answer::No, Prompter::Answer::Yes}) {
        prompter().clear();
        prompter().answer(answer);
        QStringList beforeDelete, afterDelete {"unset"};
        pick(
            [&](frmExamCoded& w) {
                beforeDelete = shown(w);
                w.btnDelete->click();
                afterDelete = shown(w);
            },
            {"", "NONE", "", ""});
        ASSERT_EQ(prompter().calls.size(), 1);
        EXPECT_EQ(prompter().calls.first().text, "Selected Exam Code will be deleted.  Are you sure?");
        EXPECT_EQ(afterDelete, beforeDelete);
    }
    EXPECT_EQ(db().query("SELECT COUNT(*) AS n FROM pacs.tblExamCode").value(0, "n").toLongLong(), before);
}

TEST_P(ExamCodedTest, TheRadiologistBoxLooksUpRadiologistsOnlyAndItsPickerFilters)
{
    // frmSelectRad is replaced by a picker registered through registerStandIn, which answers
    // doctor 6.
    registerStandIn<PickedDoctor>(app(), "frmSelectRad");
    answers["frmSelectRad"] = [](QDialog& d) {
        dynamic_cast<StandInPicker<PickedDoctor>&>(d).answer = PickedDoctor {"6", "ADAMS, ZOE"};
        return int(QDialog::Accepted);
    };
    QStringList afterPick;
    QString referrer, radiologist;
    pick([&](frmExamCoded& w) {
        // Leaving the box runs the lookup: 7x, with doctor 7 no radiologist and a letter in the
        // text, clears both boxes, while 5 fills the full name. Enter on the emptied box opens the
        // radiologist picker, whose choice fills the name and filters the list to Adams.
        w.txtUserId->setFocus();
        QTest::keyClicks(w.txtUserId, "7x");
        w.txtSearch->setFocus();
        referrer = w.txtUserId->text() + "|" + w.txtFullName->text();
        w.txtUserId->setFocus();
        QTest::keyClicks(w.txtUserId, "5");
        w.txtSearch->setFocus();
        radiologist = w.txtUserId->text() + "|" + w.txtFullName->text();
        w.txtUserId->clear();
        QTest::keyClick(w.txtUserId, Qt::Key_Return);
        afterPick = shown(w);
        EXPECT_EQ(w.txtFullName->text(), "ADAMS, ZOE");
    });
    EXPECT_EQ(referrer, "|");
    EXPECT_EQ(radiologist, "5|O'BRIEN, RADIA X");
    EXPECT_EQ(afterPick, QStringList {"THYROID|ADAMS, ZOE|Thyroid by Adams."});
}

TEST_P(ExamCodedTest, ATextIsAddedAndEditedExactlyAsTypedAndListedAtOnce)
{
    QStringList afterAdd, afterEdit;
    // The add dialog opens filled from the request passed to pick: exam US2, THYROID and
    // radiologist 5.
    answers["frmExamCode_Add"] = actOn<frmExamCode_Add>([](frmExamCode_Add& d) {
        EXPECT_EQ(d.windowTitle(), " Add New Exam Code");
        EXPECT_EQ(d.txtExamId->text(), "US2");
        EXPECT_EQ(d.txtExamName->text(), "THYROID");
        EXPECT_EQ(d.txtRadId->text(), "5");
        EXPECT_EQ(d.txtRadName->text(), "O'BRIEN, RADIA X");
        d.txtDesc->setPlainText(kQuoted);
        d.btnAdd->click();
    });
    const std::optional<PickedInterpretation> none = pick(
        [&](frmExamCoded& w) {
            w.btnAdd->click();
            afterAdd = shown(w);
            // The edit answer is registered after adding, and under the request's filters the new
            // text is the only row, so Edit opens on it.
            answers["frmExamCode_Edit"] = actOn<frmExamCode_Edit>([](frmExamCode_Edit& d) {
                EXPECT_EQ(d.windowTitle(), " Edit Exam Code");
                EXPECT_EQ(d.txtDesc->toPlainText(), kQuoted);
                EXPECT_FALSE(d.txtExamId->isEnabled());
                EXPECT_FALSE(d.btnRadiologist->isEnabled());
                d.txtDesc->setPlainText("  Edited & \"kept\"\nexactly.");
                d.btnUpdate->click();
            });
            w.btnEdit->click();
            afterEdit = shown(w);
            w.btnClose->click();
        },
        {"US2", "THYROID", "5", "O'BRIEN, RADIA X"});
    // Add and edit both relist the grid at once, and only the update shows a message, an
    // information one.
    EXPECT_FALSE(none.has_value());
    EXPECT_EQ(afterAdd, QStringList {"THYROID|O'BRIEN, RADIA X|" + kQuoted});
    EXPECT_EQ(afterEdit, QStringList {"THYROID|O'BRIEN, RADIA X|  Edited & \"kept\"\nexactly."});
    EXPECT_EQ(prompter().messages(), QStringList {"Exam Code successfully updated!"});
    EXPECT_EQ(prompter().calls.last().icon, Prompter::Icon::Information);

    // The stored text keeps blanks, quotes and newlines as typed; both by_created and by_updated
    // hold the signed-in employee, with today as date_updated.
    const platform::SqlResult r =
        db().query("SELECT examcode_id AS id FROM pacs.tblExamCode WHERE exam_id = 'US2' AND radiologist_id = 5");
    ASSERT_EQ(r.rows.size(), 1);
    const platform::SqlResult row = textRow(r.value(0, "id").toLongLong());
    EXPECT_EQ(row.text(0, "examcode"), "  Edited & \"kept\"\nexactly.");
    EXPECT_EQ(row.text(0, "by_created"), kEmployee);
    EXPECT_EQ(row.text(0, "by_updated"), kEmployee);
    EXPECT_EQ(row.value(0, "date_updated").toDate(), QDate::currentDate());
}

TEST_P(ExamCodedTest, TheAddDialogRefusesWhatItCannotStoreWithAClearMessage)
{
    struct Case {
        QString exam, text, radiologist, message;
    };
    // An unknown exam NOPE is reported as a missing exam id and a blank text as a missing text; 99
    // names no doctor, and eleven digits or a letter are no doctor number. None of them writes a
    // row, so the seeded five remain.
    const QVector<Case> cases = {
        {"NOPE", "Text", "", "Exam ID is required!"},
        {"US1", " \n ", "", "Exam Code is required!"},
        {"US1", "Text", "99", "No doctor has the radiologist code 99. Nothing was written."},
        {"US1", "Text", "99999999999", "Radiologist code \"99999999999\" is not a doctor number. Nothing was written."},
        {"US1", "Text", "R5", "Radiologist code \"R5\" is not a doctor number. Nothing was written."},
    };
    for (const Case& c : cases) {
        prompter().clear();
        // Focus moves make the exam box lose focus as a user would; the dialog is cancelled after
        // the refused add so pick can end.
        answers["frmExamCode_Add"] = actOn<frmExamCode_Add>([&](frmExamCode_Add& d) {
            d.txtExamId->setFocus();
            d.txtExamId->setText(c.exam);
            d.txtDesc->setFocus();
            d.txtDesc->setPlainText(c.text);
            d.txtRadId->setText(c.radiologist);
            d.btnAdd->click();
            d.btnCancel->click();
        });
        pick([](frmExamCoded& w) { w.btnAdd->click(); });
        EXPECT_EQ(prompter().messages(), QStringList {c.message}) << c.radiologist.toStdString();
        // Every message box here has an empty title.
        EXPECT_EQ(prompter().calls.value(0).title, QString(""));
    }
    EXPECT_EQ(db().query("SELECT COUNT(*) AS n FROM pacs.tblExamCode").value(0, "n").toInt(), 5);

    // A radiologist code of 0 is no radiologist.
    answers["frmExamCode_Add"] = actOn<frmExamCode_Add>([](frmExamCode_Add& d) {
        d.txtExamId->setText("US1");
        // No focus change happens here, so the exam lookup is called directly.
        d.txtExamId_LostFocus();
        d.txtDesc->setPlainText("No radiologist.");
        d.txtRadId->setText("0");
        d.btnAdd->click();
    });
    pick([](frmExamCoded& w) { w.btnAdd->click(); });
    const platform::SqlResult r =
        db().query("SELECT exam_id, radiologist_id FROM pacs.tblExamCode WHERE examcode = 'No radiologist.'");
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.text(0, "exam_id"), "US1");
    EXPECT_TRUE(r.value(0, "radiologist_id").isNull());
}

TEST_P(ExamCodedTest, ARowGoneMeanwhileIsReportedAndNothingIsChosen)
{
    bool open = false;
    const std::optional<PickedInterpretation> chosen = pick([&](frmExamCoded& w) {
        // The texts vanish after the list was filled, so Edit and Select each find their row gone,
        // report it, open no edit dialog and leave the window open.
        ASSERT_TRUE(db().exec("DELETE FROM pacs.tblExamCode").ok());
        w.btnEdit->click();
        w.cmdSelect->click();
        open = w.isVisible();
    });
    EXPECT_TRUE(open);
    EXPECT_FALSE(chosen.has_value());
    EXPECT_EQ(prompter().messages(), (QStringList {"ExamCode not found!", "ExamCode not found!"}));
    EXPECT_FALSE(modalShown.contains("frmExamCode_Edit"));
}

TEST_P(ExamCodedTest, TextIdsBeyondThirtyTwoBitsAreEditedAndChosen)
{
    // 5,000,000,000 exceeds 2^32 (4,294,967,296), so the id must be carried as a 64-bit value
    // through both edit and select.
    const qlonglong big = 5'000'000'000LL;
    ASSERT_TRUE(
        db().exec("INSERT INTO pacs.tblExamCode (examcode_id, exam_id, examcode) VALUES (?, 'US1', 'Big.')", {big})
            .ok());
    answers["frmExamCode_Edit"] = actOn<frmExamCode_Edit>([](frmExamCode_Edit& d) {
        d.txtDesc->setPlainText("Bigger.");
        d.btnUpdate->click();
    });
    const std::optional<PickedInterpretation> chosen = pick(
        [](frmExamCoded& w) {
            // Under the ABD filter row 0 is Big., the US1 text without a radiologist, which sorts
            // ahead of O'Brien's. The edit relists the grid, so row 0 is selected again before
            // Select.
            w.fgridExam->setCurrentCell(0, 1);
            w.btnEdit->click();
            w.fgridExam->setCurrentCell(0, 1);
            w.cmdSelect->click();
        },
        {"", "ABD", "", ""});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->text, "Bigger.");
    EXPECT_EQ(textRow(big).text(0, "examcode"), "Bigger.");
}

TV_DB_TEST_SUITE(ExamCodedTest);

}
