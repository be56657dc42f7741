/*
 * Tests the frmTransaction study editor on a database seeded with one technologist, two doctors,
 * one exam and one patient. The tests follow a study through its life: a new study gets defaults
 * and generated UIDs, series are numbered, typing is limited and filtered, code boxes are looked
 * up when focus leaves them, pickers fill boxes, and validation stops a save. lblSaved,
 * cmdSaveTrans and fraInt track whether the study is saved. Capture buttons save first and then
 * open capture windows. Pickers are answered through the fixture's answers map keyed by window
 * name, and modalShown records the names of the modal windows shown.
 */
#include "core/frmLog.h"
#include "core/frmMain.h"
#include "core/frmTransaction.h"
#include "core/ops/TransactionStore.h"
#include "refdata/frmSelectPatient.h"
#include "support/Dates.h"
#include "support/SignedInFixture.h"
#include "support/StandInPicker.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>

using Icon = platform::Prompter::Icon;

namespace {

// Adds database seeding and helpers to SignedInFixture. Every test here uses the rows inserted in
// SetUp.
class EditorTest : public SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // If the base set-up failed fatally, the seeding below is skipped rather than run against
        // a broken fixture.
        if (HasFatalFailure())
            return;
        // 1001 is the technologist id that a new study is expected to show for the signed-in user,
        // alongside txtUserId "1001".
        insertTechnologist("1001", "TECH", "ONE", "A");
        insertDoctor("12", "HOUSE", "GREG", "M");
        insertDoctor("5", "RAD", "IOLOGIST", "X");
        dbrows::insertExam(db(), "US1", "ABDOMEN", "US");
        dbrows::insertPatient(db(), {"77", "DOE", "JANE", "", QDate(1980, 5, 1)});
    }

    // Returns the loaded editor, loading one if none is loaded. NewTransaction can replace the
    // instance, as a later test shows.
    frmTransaction* editor() { return app().windows.get<frmTransaction>(); }

    // A new study, shown and active so that focus moves as it would for a person.
    frmTransaction* newStudy()
    {
        frmTransaction* ed = editor();
        ed->NewTransaction();
        // The editor is fetched again after NewTransaction, because the new study may live in a
        // different instance from the one the call was made on.
        ed = editor();
        // Focus-driven behaviour such as lookups on focus loss and Enter moving on only works once
        // the window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(ed));
        return ed;
    }

    void insertTechnologist(const QString& id, const QString& last, const QString& first, const QString& middle)
    {
        // An ASSERT inside a void helper only leaves the helper, so a failed insert surfaces as a
        // failure without stopping the caller.
        ASSERT_TRUE(db().exec("INSERT INTO pacs.tblTechnologist (technologist_id, name_last, name_first, "
                              "name_middle) VALUES (?, ?, ?, ?)",
                            {id, last, first, middle})
                        .ok());
    }
    void insertDoctor(const QString& id, const QString& last, const QString& first, const QString& middle)
    {
        ASSERT_TRUE(db().exec("INSERT INTO build_file.tbcoDoctor (DoctorID, LastName, FirstName, MiddleName) "
                              "VALUES (?, ?, ?, ?)",
                            {id, last, first, middle})
                        .ok());
    }
    // Reads the count through the alias n, so the result does not depend on how the database names
    // the column.
    int studyRows() { return db().query("SELECT COUNT(*) AS n FROM pacs.tblTransaction").value(0, "n").toInt(); }
    QString logText()
    {
        // Checking isLoaded first means that asking for the log text never loads an empty frmLog.
        auto* log = app().windows.isLoaded("frmLog") ? app().windows.get<frmLog>() : nullptr;
        return log ? log->text() : QString();
    }
    // A stand-in for a window of another subsystem, registered under its name.
    void standIn(const QString& name)
    {
        // The registered factory names the widget after the window, so lookups by object name find
        // it.
        app().windows.add(name, [name](AppContext&) -> QWidget* {
            auto* w = new QWidget;
            w->setObjectName(name);
            return w;
        });
    }
    // Answers the local patient picker with the first row found for the last name.
    void pickPatient(const QString& lastName)
    {
        // Stores the answer for the next time frmSelectPatient is shown. It searches by last name,
        // takes row 0 and returns the picker's result, so the editor sees an accepted choice.
        answers["frmSelectPatient"] = [lastName](QDialog& d) {
            auto& picker = static_cast<frmSelectPatient&>(d);
            picker.show();
            picker.txtSearch->setText(lastName);
            picker.btnSearch->click();
            picker.fgridUser->setCurrentCell(0, 0);
            picker.btnSelect->click();
            return picker.result();
        };
    }
    void expectMessage(const QString& text, Icon icon, const platform::Prompter::Title& title)
    {
        ASSERT_FALSE(prompter().calls.isEmpty()) << "no message";
        const ScriptedPrompter::Call& call = prompter().calls.last();
        EXPECT_EQ(call.text, text);
        EXPECT_EQ(call.icon, icon);
        // Title is compared with its exact value: QString("") means an empty title was passed,
        // while std::nullopt means none was given.
        EXPECT_EQ(call.title, title);
    }
};

TEST_P(EditorTest, ANewStudyOnAFreshEditorTakesTheDefaults)
{
    frmTransaction* ed = newStudy();
    EXPECT_TRUE(ed->isVisible());
    EXPECT_EQ(ed->windowTitle(), "Transaction");
    EXPECT_EQ(ed->txtTransDate->text(), datetext::text(QDate::currentDate()));
    // Both UIDs are generated with the "2.25." prefix, and the series UID must differ from the
    // study UID.
    EXPECT_TRUE(ed->txtStudyUID->text().startsWith("2.25."));
    EXPECT_EQ(ed->txtUserId->text(), "1001");
    EXPECT_EQ(ed->txtTechID->text(), "1001");
    EXPECT_EQ(ed->txtTechnologist->text(), "TECH, ONE A");
    EXPECT_EQ(ed->txtExamType->text(), "US");
    EXPECT_EQ(ed->txtSeriesNum->text(), "1");
    EXPECT_TRUE(ed->txtSeriesUID->text().startsWith("2.25."));
    EXPECT_NE(ed->txtSeriesUID->text(), ed->txtStudyUID->text());
    EXPECT_EQ(ed->txtImgNum->text(), "0");
    // A new study shows the text "LAST NAME" in the last-name box until a patient is picked.
    EXPECT_EQ(ed->txtLName->text(), "LAST NAME");
    EXPECT_TRUE(ed->txtTransNo->text().isEmpty());
    EXPECT_TRUE(ed->btnRefresh->isVisible());
    EXPECT_TRUE(ed->btnPatient->isVisible());
    EXPECT_TRUE(ed->cmdWorklist->isVisible());
    EXPECT_FALSE(ed->lblSaved->isVisible());
    EXPECT_TRUE(ed->cmdSaveTrans->isEnabled());
    // fraInt stays disabled until the study has been saved.
    EXPECT_FALSE(ed->fraInt->isEnabled());
    EXPECT_EQ(ed->SSTab1->currentIndex(), 0);
    EXPECT_EQ(ed->SSTab1->tabText(0), "Images");
    EXPECT_TRUE(prompter().messages().isEmpty());
}

TEST_P(EditorTest, ANewStudyReadsTheModalitySettingAtThatMoment)
{
    settings().save("Talvinorex", "Main", "AcquireModalityCode", "CT");
    // The modality is read from the store when NewTransaction runs, not taken from the value read
    // at start-up.
    EXPECT_EQ(newStudy()->txtExamType->text(), "CT");
}

TEST_P(EditorTest, ASignedInUserWhoIsNoTechnologistLeavesTheTechnologistEmpty)
{
    ASSERT_TRUE(db().exec("DELETE FROM pacs.tblTechnologist").ok());
    frmTransaction* ed = newStudy();
    EXPECT_TRUE(ed->txtTechID->text().isEmpty());
    EXPECT_TRUE(ed->txtTechnologist->text().isEmpty());
    EXPECT_EQ(ed->txtUserId->text(), "1001");
}

TEST_P(EditorTest, EachNewSeriesHasTheNextNumberAndItsOwnUid)
{
    frmTransaction* ed = newStudy();
    const QString first = ed->txtSeriesUID->text();
    // NewSeries resets the image count to 0 whatever it was, here 4.
    ed->txtImgNum->setText("4");
    ed->NewSeries();
    EXPECT_EQ(ed->txtSeriesNum->text(), "2");
    EXPECT_EQ(ed->txtImgNum->text(), "0");
    const QString second = ed->txtSeriesUID->text();
    ed->NewSeries();
    EXPECT_EQ(ed->txtSeriesNum->text(), "3");
    EXPECT_EQ(ed->txtImgNum->text(), "0");
    EXPECT_NE(first, second);
    EXPECT_NE(second, ed->txtSeriesUID->text());
}

TEST_P(EditorTest, ASeriesNumberThatIsNoNumberStartsAgainAtOne)
{
    frmTransaction* ed = newStudy();
    ed->txtSeriesNum->setText("x");
    ed->NewSeries();
    // Text that does not parse as a number restarts the series at 1, not at the next value.
    EXPECT_EQ(ed->txtSeriesNum->text(), "1");
}

TEST_P(EditorTest, BoxesLimitTypingAndOnlyTypedBoxesAreEditable)
{
    frmTransaction* ed = editor();
    struct Box {
        QLineEdit* box;
        int limit;
        bool typed;
    } boxes[] = {{ed->txtTransNo, 20, true}, {ed->txtPatientID, 20, true}, {ed->txtHospNum, 20, false},
        {ed->txtLName, 50, false}, {ed->txtBDate, 50, false}, {ed->txtGender, 50, false}, {ed->txtFileNo, 15, true},
        {ed->txtExamId, 20, true}, {ed->txtExamName, 45, false}, {ed->txtDocID, 20, true}, {ed->txtDocName, 100, false},
        {ed->txtTechID, 20, true}, {ed->txtTechnologist, 100, false}, {ed->txtUserId, 20, false},
        {ed->txtRadId, 20, true}, {ed->txtRadName, 100, false}, {ed->txtIntBy, 50, false},
        {ed->txtTransDate, 32767, true}, {ed->txtStudyUID, 32767, false}, {ed->txtSeriesNum, 32767, true},
        {ed->txtExamType, 32767, false}};
    // The limit holds for typing; a value the program sets is never cut.
    ed->fraInt->setEnabled(true);
    for (const Box& b : boxes) {
        const std::string name = b.box->objectName().toStdString();
        EXPECT_EQ(b.box->isReadOnly(), !b.typed) << name;
        // For example, a limit of 20 gives 23 keys, and typing keeps 20 of them. A limit of 32767
        // gives 63 keys, and all of them stay. setText must then keep all probe characters in
        // every case.
        const int probe = std::min(b.limit, 60) + 3;
        if (b.typed) {
            b.box->clear();
            b.box->setFocus();
            QTest::keyClicks(b.box, QString(probe, '7'));
            EXPECT_EQ(b.box->text().size(), std::min(b.limit, probe)) << name;
        }
        b.box->setText(QString(probe, '7'));
        EXPECT_EQ(b.box->text().size(), probe) << name;
    }
    // The hospital number is shown in white text, and typed boxes have a white background while
    // read-only ones do not.
    EXPECT_EQ(ed->txtHospNum->palette().color(QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(ed->txtTransNo->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_NE(ed->txtExamName->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_NE(ed->txtTransDate->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(ed->txtTransNo->toolTip(), "or Request Number");
    EXPECT_EQ(ed->lblSaved->text(), "(Saved)");
}

TEST_P(EditorTest, CodeBoxesFilterTypedKeys)
{
    frmTransaction* ed = newStudy();
    // The doctor and registration boxes keep digits only. The exam and file-number boxes
    // upper-case the letters, and the file number also keeps the hyphen.
    QTest::keyClicks(ed->txtDocID, "a1-b");
    EXPECT_EQ(ed->txtDocID->text(), "1");
    QTest::keyClicks(ed->txtExamId, "us1");
    EXPECT_EQ(ed->txtExamId->text(), "US1");
    QTest::keyClicks(ed->txtFileNo, "f-7a");
    EXPECT_EQ(ed->txtFileNo->text(), "F-7A");
    QTest::keyClicks(ed->txtPatientID, "x9");
    EXPECT_EQ(ed->txtPatientID->text(), "9");
}

// A null message stands for the single folder-name message built in the test below.
struct ValidationCase {
    const char* hospNum;
    const char* transNo;
    const char* message;
};

// An empty subclass, so that the validation test is registered as its own suite through the last
// macro in this file.
class EditorValidationTest : public EditorTest { };

TEST_P(EditorValidationTest, TheFirstMissingOrUnusableValueIsShownAndNothingIsSaved)
{
    const ValidationCase cases[] = {
        {"   ", "1", "Patient ID is required!"},
        {"77", "  ", "Accession Num is required!"},
        {"77", "2024/1", nullptr},
        {"77", "..", nullptr},
        {"77", "a\tb", nullptr},
        {"77", "a:b", nullptr},
    };
    frmTransaction* ed = newStudy();
    for (const ValidationCase& c : cases) {
        prompter().clear();
        ed->txtHospNum->setText(c.hospNum);
        ed->txtTransNo->setText(c.transNo);
        ed->cmdSaveTrans->click();
        const QString expected = c.message ? QString(c.message)
                                           : QString("Accession Num cannot name a folder: remove "
                                                     "\\ / : * ? \" < > |, \"..\" and control "
                                                     "characters!");
        expectMessage(expected, Icon::Critical, QString(""));
        // Each save click must raise exactly one message, the first failure only.
        EXPECT_EQ(prompter().calls.size(), 1);
        EXPECT_EQ(studyRows(), 0) << c.transNo;
    }
}

TEST_P(EditorTest, ANewStudyIsCreatedGivenAPatientAndANumberSavedAndSavedAgain)
{
    // The answer is set before the picker opens, because btnPatient shows the picker modally.
    pickPatient("DO");
    frmTransaction* ed = newStudy();
    ed->btnPatient->click();
    EXPECT_EQ(ed->txtHospNum->text(), "77");
    EXPECT_EQ(ed->txtPatientID->text(), "77");
    EXPECT_EQ(ed->txtLName->text(), "DOE");
    EXPECT_EQ(ed->txtFName->text(), "JANE");
    EXPECT_EQ(ed->txtMName->text(), "");
    EXPECT_EQ(ed->txtGender->text(), "F");
    EXPECT_EQ(ed->txtBDate->text(), shownDate(1980, 5, 1));
    EXPECT_TRUE(ed->txtFileNo->hasFocus());
    // The name is joined with carets as last^first^middle, so an empty middle name leaves a
    // trailing caret.
    EXPECT_EQ(ed->GetPatName(), "DOE^JANE^");

    ed->btnRefresh->click();
    // With no counter row yet, generating gives "1". The counter test below shows 41 becoming 42.
    EXPECT_EQ(ed->txtTransNo->text(), "1");
    ed->txtExamId->setText("US1");
    // Calling the focus-loss handler directly runs the exam lookup without moving focus.
    ed->txtExamId_LostFocus();
    EXPECT_EQ(ed->txtExamName->text(), "ABDOMEN");
    ed->cmdSaveTrans->click();
    // A successful save beeps once instead of showing a message.
    EXPECT_EQ(prompter().beeps(), 1);
    EXPECT_TRUE(ed->lblSaved->isVisible());
    EXPECT_FALSE(ed->cmdSaveTrans->isEnabled());
    EXPECT_TRUE(ed->fraInt->isEnabled());

    const TransactionStore::Found saved = TransactionStore(db()).find("1");
    ASSERT_TRUE(saved.row);
    EXPECT_EQ(saved.row->hospnum, "77");
    EXPECT_EQ(saved.row->exam_id, "US1");
    EXPECT_EQ(saved.row->technologist_id, "1001");
    EXPECT_EQ(saved.row->StudyUID, ed->txtStudyUID->text());
    EXPECT_EQ(saved.row->date_trans, ed->txtTransDate->text());

    // Editing any box of a saved study clears "(Saved)" and enables Save again.
    ed->txtFileNo->setText("F9");
    EXPECT_FALSE(ed->lblSaved->isVisible());
    EXPECT_TRUE(ed->cmdSaveTrans->isEnabled());
    ed->cmdSaveTrans->click();
    EXPECT_EQ(studyRows(), 1);
    EXPECT_EQ(TransactionStore(db()).find("1").row->file_no, "F9");
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('|').toStdString();
}

// After a save, every box the study row keeps must bring back the Save button; a change that left "(Saved)"
// showing could not be saved and was lost on Close.
TEST_P(EditorTest, AChangeToASavedStudyOfPatientAccessionOrDateCanBeSavedAgain)
{
    dbrows::insertPatient(db(), {"78", "ROE", "RICHARD", "", QDate(1975, 2, 3)});
    const struct {
        const char* change;
        std::function<void(frmTransaction*)> make;
        std::function<QString(const TransactionRow&)> column;
        QString saved;
    } cases[] = {
        {"another patient",
            [this](frmTransaction* ed) {
                pickPatient("ROE");
                ed->btnPatient->click();
            },
            [](const TransactionRow& r) { return r.hospnum; }, "78"},
        {"a typed accession number", [](frmTransaction* ed) { ed->txtTransNo->setText("A7"); },
            [](const TransactionRow& r) { return r.trans_no; }, "A7"},
        {"a typed order date", [](frmTransaction* ed) { ed->txtTransDate->setText(shownDate(2026, 1, 2)); },
            [](const TransactionRow& r) { return r.date_trans; }, shownDate(2026, 1, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        pickPatient("DOE");
        frmTransaction* ed = newStudy();
        ed->btnPatient->click();
        ed->txtTransNo->setText("S1");
        ed->cmdSaveTrans->click();
        ASSERT_TRUE(ed->lblSaved->isVisible());

        c.make(ed);
        EXPECT_FALSE(ed->lblSaved->isVisible());
        ASSERT_TRUE(ed->cmdSaveTrans->isEnabled());
        ed->cmdSaveTrans->click();
        EXPECT_TRUE(ed->lblSaved->isVisible());
        const TransactionStore::Found found = TransactionStore(db()).find(ed->txtTransNo->text());
        ASSERT_TRUE(found.row);
        EXPECT_EQ(c.column(*found.row), c.saved);

        // Closing the editor and deleting the rows lets the next case reuse S1 and start from a
        // fresh editor.
        ed->close();
        ASSERT_TRUE(db().exec("DELETE FROM pacs.tblTransaction").ok());
    }
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('|').toStdString();
}

TEST_P(EditorTest, AListedStudyIsLoadedWithItsNamesAndSavedAgain)
{
    dbrows::insertTransaction(db(), {"300", "77", "77", "US", "US1", QDate(2024, 3, 5), "F1"});
    ASSERT_TRUE(db().exec("UPDATE pacs.tblTransaction SET refdoc_id = ?, radiologist_id = ?, technologist_id = ?, "
                          "by_trans = ?, StudyUID = ? WHERE trans_no = ?",
                        {"12", "5 ", "1001", "1001", "2.25.9", "300"})
                    .ok());
    frmTransaction* ed = editor();
    ed->LoadTransaction("300");
    EXPECT_TRUE(ed->isVisible());
    EXPECT_EQ(ed->txtTransNo->text(), "300");
    EXPECT_EQ(ed->txtHospNum->text(), "77");
    EXPECT_EQ(ed->txtLName->text(), "DOE");
    EXPECT_EQ(ed->txtExamName->text(), "ABDOMEN");
    EXPECT_EQ(ed->txtDocName->text(), "HOUSE, GREG M");
    EXPECT_EQ(ed->txtRadId->text(), "5");
    EXPECT_EQ(ed->txtRadName->text(), "RAD, IOLOGIST X");
    EXPECT_EQ(ed->txtTechnologist->text(), "TECH, ONE A");
    EXPECT_EQ(ed->txtTransDate->text(), shownDate(2024, 3, 5));
    EXPECT_EQ(ed->txtStudyUID->text(), "2.25.9");
    EXPECT_TRUE(ed->lblSaved->isVisible());
    EXPECT_FALSE(ed->cmdSaveTrans->isEnabled());
    EXPECT_TRUE(ed->fraInt->isEnabled());
    // A listed study opened into a fresh editor has no generate, patient or worklist button.
    EXPECT_FALSE(ed->btnRefresh->isVisible());
    EXPECT_FALSE(ed->btnPatient->isVisible());
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('|').toStdString();

    // The exam id is saved exactly as typed, including the trailing space.
    ed->txtExamId->setText("US1 ");
    ed->cmdSaveTrans->click();
    EXPECT_EQ(studyRows(), 1);
    EXPECT_EQ(TransactionStore(db()).find("300").row->exam_id, "US1 ");
}

TEST_P(EditorTest, AnUnknownAccessionNumberIsReportedAndTheEditorStillEndsSaved)
{
    frmTransaction* ed = editor();
    ed->LoadTransaction("999");
    // The message is shown, and the editor still ends visible and in the saved state.
    expectMessage("Transaction No. not found!", Icon::Critical, QString(""));
    EXPECT_TRUE(ed->isVisible());
    EXPECT_TRUE(ed->lblSaved->isVisible());
}

TEST_P(EditorTest, LoadingNothingOnlySetsTheSavedStateAndShowsTheEditor)
{
    frmTransaction* ed = editor();
    ed->LoadTransaction("");
    EXPECT_TRUE(prompter().calls.isEmpty());
    EXPECT_TRUE(ed->isVisible());
    EXPECT_TRUE(ed->lblSaved->isVisible());
    EXPECT_TRUE(ed->txtTransNo->text().isEmpty());
}

TEST_P(EditorTest, ALoadedStudyWithoutRadiologistProposesTheUsersOwnDoctor)
{
    app().g.gDefaultRadId = "5";
    app().g.gDefaultRadName = "RAD, IOLOGIST X";
    dbrows::insertTransaction(db(), {"301", "77", "77"});
    frmTransaction* ed = editor();
    // The box is cleared first, so the radiologist shown can only come from the user's defaults
    // applied while loading.
    ed->txtRadId->clear();
    ed->LoadTransaction("301");
    EXPECT_EQ(ed->txtRadId->text(), "5");
    EXPECT_EQ(ed->txtRadName->text(), "RAD, IOLOGIST X");
}

TEST_P(EditorTest, AReferringDoctorWithoutRowIsEmptiedAndSavedEmpty)
{
    dbrows::insertTransaction(db(), {"302", "77", "77"});
    // No doctor has id 404, so loading empties the box, and a save then stores an empty refdoc_id.
    ASSERT_TRUE(db().exec("UPDATE pacs.tblTransaction SET refdoc_id = '404' WHERE trans_no = '302'").ok());
    frmTransaction* ed = editor();
    ed->LoadTransaction("302");
    EXPECT_TRUE(ed->txtDocID->text().isEmpty());
    ed->SaveTrans();
    EXPECT_EQ(TransactionStore(db()).find("302").row->refdoc_id, "");
}

TEST_P(EditorTest, LookupsRunWhenTheFocusLeavesTheCodeBox)
{
    frmTransaction* ed = newStudy();
    ed->txtDocID->setFocus();
    // No doctor has id 404, so when focus leaves the box, both the code and the name are emptied.
    QTest::keyClicks(ed->txtDocID, "404");
    ed->txtFileNo->setFocus();
    EXPECT_TRUE(ed->txtDocID->text().isEmpty());
    EXPECT_TRUE(ed->txtDocName->text().isEmpty());

    ed->txtExamId->setFocus();
    ed->txtExamId->setText(" US1 ");
    ed->txtFileNo->setFocus();
    // The exam box keeps " US1 " with its spaces, but the lookup still finds ABDOMEN.
    EXPECT_EQ(ed->txtExamId->text(), " US1 ");
    EXPECT_EQ(ed->txtExamName->text(), "ABDOMEN");

    ed->txtRadId->setText("0");
    ed->txtRadId_LostFocus();
    // A radiologist code of "0" is left in the box after its lookup.
    EXPECT_EQ(ed->txtRadId->text(), "0");

    ed->txtTechID->setText("12");
    ed->txtTechID_LostFocus();
    // 12 is a doctor, not a technologist, so the technologist lookup empties both boxes.
    EXPECT_TRUE(ed->txtTechID->text().isEmpty());
    EXPECT_TRUE(ed->txtTechnologist->text().isEmpty());
}

TEST_P(EditorTest, EmptyingACodeEmptiesItsNameAndMarksTheStudyModified)
{
    frmTransaction* ed = editor();
    ed->LoadTransaction("");
    ed->txtDocID->setText("12");
    ed->txtDocID_LostFocus();
    // The study is forced into the saved state so the next change can be seen to clear it.
    ed->SetSavedState(true);
    ed->txtDocID->setText(" ");
    EXPECT_TRUE(ed->txtDocName->text().isEmpty());
    EXPECT_FALSE(ed->lblSaved->isVisible());
    EXPECT_TRUE(ed->cmdSaveTrans->isEnabled());
}

TEST_P(EditorTest, EmptyingTheRegistrationNumberClearsThePatientButNotTheHospitalNumber)
{
    pickPatient("DOE");
    frmTransaction* ed = newStudy();
    ed->btnPatient->click();
    // A blank registration number empties the patient boxes but keeps the hospital number.
    ed->txtPatientID->setText("  ");
    EXPECT_EQ(ed->txtHospNum->text(), "77");
    for (QLineEdit* b : {ed->txtPatientID, ed->txtLName, ed->txtFName, ed->txtMName, ed->txtBDate, ed->txtGender})
        EXPECT_TRUE(b->text().isEmpty()) << b->objectName().toStdString();
}

TEST_P(EditorTest, TabAndEnterOpenThePickerOfAnEmptyBoxOrMoveOn)
{
    registerStandIn<PickedTechnologist>(app(), "frmSelectTech");
    frmTransaction* ed = newStudy();
    ed->txtTechID->clear();
    ed->txtTechID->setFocus();
    // Enter in the empty box opens the technologist picker. Focus returns to the box afterwards.
    QTest::keyClick(ed->txtTechID, Qt::Key_Return);
    EXPECT_EQ(modalShown, QStringList {"frmSelectTech"});
    EXPECT_TRUE(ed->txtTechID->hasFocus());

    ed->txtTechID->setText("1001");
    // Once the box holds a code, Tab moves on, here to btnProceed, instead of opening the picker.
    QTest::keyClick(ed->txtTechID, Qt::Key_Tab);
    EXPECT_TRUE(ed->btnProceed->hasFocus());

    ed->txtFileNo->setFocus();
    QTest::keyClick(ed->txtFileNo, Qt::Key_Return);
    EXPECT_TRUE(ed->txtExamId->hasFocus());
    ed->txtExamId->setText("US1");
    QTest::keyClick(ed->txtExamId, Qt::Key_Return);
    EXPECT_TRUE(ed->txtDocID->hasFocus());
    ed->txtDocID->setText("12");
    // Tab from the doctor box runs the doctor lookup and moves on to the technologist box.
    QTest::keyClick(ed->txtDocID, Qt::Key_Tab);
    EXPECT_TRUE(ed->txtTechID->hasFocus());
    EXPECT_EQ(ed->txtDocName->text(), "HOUSE, GREG M");
}

TEST_P(EditorTest, EnterInAnEmptyRegistrationBoxOpensThePatientPickerEvenWithItsButtonHidden)
{
    frmTransaction* ed = editor();
    ed->LoadTransaction("");
    ASSERT_TRUE(QTest::qWaitForWindowActive(ed));
    // After LoadTransaction the patient button is hidden, but Enter in the empty registration box
    // must still open the picker.
    ASSERT_FALSE(ed->btnPatient->isVisible());
    ed->txtPatientID->setFocus();
    QTest::keyClick(ed->txtPatientID, Qt::Key_Return);
    EXPECT_EQ(modalShown, QStringList {"frmSelectPatient"});
    ed->txtPatientID->setText("77");
    // Once the box holds a number, Enter moves on to the file number instead of opening the
    // picker.
    QTest::keyClick(ed->txtPatientID, Qt::Key_Return);
    EXPECT_TRUE(ed->txtFileNo->hasFocus());
}

TEST_P(EditorTest, ACancelledPatientPickerChangesNothing)
{
    frmTransaction* ed = newStudy();
    ed->txtHospNum->setText("H1");
    // No answer is set for the picker here, so it closes without a choice and every box must keep
    // its value.
    ed->btnPatient->click();
    EXPECT_EQ(modalShown, QStringList {"frmSelectPatient"});
    EXPECT_EQ(ed->txtHospNum->text(), "H1");
    EXPECT_EQ(ed->txtLName->text(), "LAST NAME");
}

// Answers the picker with the first local patient, its birth date cell showing the text given.
void answerWithBirthDate(QHash<QString, std::function<int(QDialog&)>>& answers, const QString& birthDate)
{
    answers["frmSelectPatient"] = [birthDate](QDialog& d) {
        auto& picker = static_cast<frmSelectPatient&>(d);
        picker.show();
        picker.btnSearch->click();
        // Column 5 is overwritten after the search, so the birth-date text the editor receives is
        // controlled by the test.
        picker.fgridUser->item(0, 5)->setText(birthDate);
        picker.btnSelect->click();
        return picker.result();
    };
}

TEST_P(EditorTest, APatientWhoseBirthDateIsNoDateIsRefusedWithoutChangingAnyBox)
{
    answerWithBirthDate(answers, "sometime");
    frmTransaction* ed = newStudy();
    ed->txtHospNum->setText("H1");
    ed->btnPatient->click();
    // A birth date that is not a date is reported with no icon and no title, and no box changes.
    expectMessage("Birth date \"sometime\" is not a date.", Icon::None, std::nullopt);
    EXPECT_EQ(ed->txtHospNum->text(), "H1");
    EXPECT_TRUE(ed->txtPatientID->text().isEmpty());
    EXPECT_EQ(ed->txtLName->text(), "LAST NAME");
}

TEST_P(EditorTest, APatientWithoutBirthDateIsTaken)
{
    answerWithBirthDate(answers, "");
    frmTransaction* ed = newStudy();
    ed->btnPatient->click();
    EXPECT_TRUE(prompter().messages().isEmpty());
    EXPECT_EQ(ed->txtHospNum->text(), "77");
    // An empty birth date is accepted and leaves the birth-date box empty.
    EXPECT_TRUE(ed->txtBDate->text().isEmpty());
    EXPECT_EQ(ed->txtLName->text(), "DOE");
}

TEST_P(EditorTest, TheHospitalMasterIsPickedWhenTheStationUsesIt)
{
    app().g.gUseHospPat = 1;
    dbrows::insertMasterPatient(db(), {"H5", "R5", "SMITH", "ANN", "B", QDate(1970, 1, 2), "F"});
    ASSERT_TRUE(db().exec("INSERT INTO patient_data.tbPatient (HospNum, RoomID) VALUES (?, ?)", {"H5", "12A"}).ok());
    // Starts at -1, so a picker that never ran cannot pass as source 0.
    short source = -1;
    answers["frmSelectPatient"] = [&source](QDialog& d) {
        auto& picker = static_cast<frmSelectPatient&>(d);
        // With gUseHospPat set to 1, the editor opens the picker with UsePacsPatients 0.
        source = picker.UsePacsPatients;
        picker.show();
        picker.btnSearch->click();
        picker.btnSelect->click();
        return picker.result();
    };
    frmTransaction* ed = newStudy();
    ed->btnPatient->click();
    EXPECT_EQ(source, 0);
    EXPECT_EQ(ed->txtHospNum->text(), "H5");
    EXPECT_EQ(ed->txtPatientID->text(), "R5");
    EXPECT_EQ(ed->GetPatName(), "SMITH^ANN^B");

    ed->txtLName->clear();
    // Reloading by hospital number reads the master patient again.
    ed->ShowPatient("H5");
    EXPECT_EQ(ed->txtLName->text(), "SMITH");
}

TEST_P(EditorTest, APatientWithoutMatchingRowIsReported)
{
    frmTransaction* ed = newStudy();
    ed->ShowPatient("404");
    // ShowPatient reports an unknown patient with the same text used for an unknown accession
    // number.
    expectMessage("Transaction No. not found!", Icon::Critical, QString(""));
    EXPECT_EQ(ed->txtLName->text(), "LAST NAME");
}

TEST_P(EditorTest, PickersOfOtherWindowsAreReadThroughTheirResults)
{
    registerStandIn<PickedExam>(app(), "frmExams");
    registerStandIn<PickedDoctor>(app(), "frmSelectDoc");
    registerStandIn<PickedTechnologist>(app(), "frmSelectTech");
    registerStandIn<PickedDoctor>(app(), "frmSelectRad");
    QString modality;
    answers["frmExams"] = [&modality](QDialog& d) {
        auto& picker = dynamic_cast<StandInPicker<PickedExam>&>(d);
        // The exam picker receives the study's modality in its request, "US" here.
        modality = picker.request.modality;
        picker.answer = PickedExam {"US7", "THYROID"};
        return int(QDialog::Accepted);
    };
    answers["frmSelectDoc"] = [](QDialog& d) {
        dynamic_cast<StandInPicker<PickedDoctor>&>(d).answer = PickedDoctor {"12", "HOUSE, GREG M"};
        return int(QDialog::Accepted);
    };
    answers["frmSelectTech"] = [](QDialog& d) {
        dynamic_cast<StandInPicker<PickedTechnologist>&>(d).answer = PickedTechnologist {"0042", "TECH", "TWO", ""};
        return int(QDialog::Accepted);
    };
    answers["frmSelectRad"] = [](QDialog& d) {
        dynamic_cast<StandInPicker<PickedDoctor>&>(d).answer = PickedDoctor {"5", "O'BRIEN, RADIA X"};
        return int(QDialog::Accepted);
    };
    frmTransaction* ed = newStudy();
    ed->btnExamID->click();
    EXPECT_EQ(modality, "US");
    EXPECT_EQ(ed->txtExamId->text(), "US7");
    EXPECT_EQ(ed->txtExamName->text(), "THYROID");
    EXPECT_TRUE(ed->txtDocID->hasFocus());
    ed->btnDocID->click();
    EXPECT_EQ(ed->txtDocID->text(), "12");
    EXPECT_EQ(ed->txtDocName->text(), "HOUSE, GREG M");
    EXPECT_TRUE(ed->txtTechID->hasFocus());
    ed->btnTechID->click();
    EXPECT_EQ(ed->txtTechID->text(), "0042");
    // With an empty middle name the technologist is shown as "TECH, TWO", with no trailing space.
    EXPECT_EQ(ed->txtTechnologist->text(), "TECH, TWO");
    // The radiologist button is clicked after SetSavedState(true), the state in which fraInt is
    // enabled in the other tests.
    ed->SetSavedState(true);
    ed->btnRad->click();
    EXPECT_EQ(ed->txtRadId->text(), "5");
    EXPECT_EQ(ed->txtRadName->text(), "O'BRIEN, RADIA X");
}

TEST_P(EditorTest, TheRealPickersFillTheStudysBoxes)
{
    insertTechnologist("0012", "ZED", "ZOE", "");
    // Marking doctor 5 as a radiologist places it at row 0 of the radiologist picker.
    ASSERT_TRUE(db().exec("UPDATE build_file.tbcoDoctor SET Radiologist = 'Y' WHERE DoctorID = '5'").ok());
    // Each picker is answered by choosing the row its test names.
    auto chooseRow = [](const QString& gridName, int row) {
        return [gridName, row](QDialog& d) {
            d.show();
            auto* grid = d.findChild<QTableWidget*>(gridName);
            grid->setCurrentCell(row, 0);
            grid->setFocus();
            // Enter on the chosen grid row is how these pickers accept a row, and d.result()
            // returns that outcome.
            QTest::keyClick(grid, Qt::Key_Return);
            return d.result();
        };
    };
    answers["frmExams"] = chooseRow("fgridExam", 0);
    answers["frmSelectDoc"] = chooseRow("fgridDoc", 0);
    // Row 1 of the technologist grid is expected to hold 0012, the technologist inserted above;
    // row 0 holds the one from SetUp.
    answers["frmSelectTech"] = chooseRow("fgridUser", 1);
    answers["frmSelectRad"] = chooseRow("fgridUser", 0);
    frmTransaction* ed = newStudy();
    ed->btnExamID->click();
    EXPECT_EQ(ed->txtExamId->text(), "US1");
    EXPECT_EQ(ed->txtExamName->text(), "ABDOMEN");
    ed->btnDocID->click();
    EXPECT_EQ(ed->txtDocID->text(), "12");
    EXPECT_EQ(ed->txtDocName->text(), "HOUSE, GREG M");
    ed->btnTechID->click();
    EXPECT_EQ(ed->txtTechID->text(), "0012");
    EXPECT_EQ(ed->txtTechnologist->text(), "ZED, ZOE");
    ed->SetSavedState(true);
    ed->btnRad->click();
    EXPECT_EQ(ed->txtRadId->text(), "5");
    EXPECT_EQ(ed->txtRadName->text(), "RAD, IOLOGIST X");
    EXPECT_EQ(modalShown, (QStringList {"frmExams", "frmSelectDoc", "frmSelectTech", "frmSelectRad"}));
}

TEST_P(EditorTest, ACancelledPickerKeepsTheBoxesAndReturnsTheFocus)
{
    // No answer is set, so the exam picker closes without a choice. Both boxes keep their text,
    // and focus goes to the exam box.
    registerStandIn<PickedExam>(app(), "frmExams");
    frmTransaction* ed = newStudy();
    ed->txtExamId->setText("US1");
    ed->txtExamName->setText("ABDOMEN");
    ed->txtFileNo->setFocus();
    ed->btnExamID->click();
    EXPECT_EQ(ed->txtExamId->text(), "US1");
    EXPECT_EQ(ed->txtExamName->text(), "ABDOMEN");
    EXPECT_TRUE(ed->txtExamId->hasFocus());
}

TEST_P(EditorTest, GenerateDrawsTheNextNumberAndEnterMovesOn)
{
    // The counter holds the last number given out. 41 stored leads Generate to show 42, and Enter
    // then moves focus to the file number.
    ASSERT_TRUE(db().exec("INSERT INTO pacs.tblTransNo (trans_no) VALUES (41)").ok());
    frmTransaction* ed = newStudy();
    ed->btnRefresh->setFocus();
    QTest::keyClick(ed->btnRefresh, Qt::Key_Return);
    EXPECT_EQ(ed->txtTransNo->text(), "42");
    EXPECT_TRUE(ed->txtFileNo->hasFocus());
}

TEST_P(EditorTest, GenerateAtTheCountersLimitSaysSoAndChangesNothing)
{
    // 32767 is the largest value a signed 16-bit number holds. The counter must stay at that
    // value, and the box must keep "A1".
    ASSERT_TRUE(db().exec("INSERT INTO pacs.tblTransNo (trans_no) VALUES (32767)").ok());
    frmTransaction* ed = newStudy();
    ed->txtTransNo->setText("A1");
    ed->btnRefresh->click();
    EXPECT_EQ(ed->txtTransNo->text(), "A1");
    expectMessage("The accession counter has reached 32767, the largest number it can give out. No number was "
                  "generated.",
        Icon::Critical, std::nullopt);
    EXPECT_EQ(db().query("SELECT trans_no FROM pacs.tblTransNo").value(0, "trans_no").toInt(), 32767);
}

TEST_P(EditorTest, StillCaptureSavesStartsASeriesAndOpensTheCaptureWindow)
{
    standIn("frmAcquireImageCapStill");
    standIn("frmAcquireImage");
    app().g.gServerName = "/srv/images";
    app().g.gServerFolder = "store";
    frmTransaction* ed = newStudy();
    ed->txtHospNum->setText("77");
    ed->txtTransNo->setText("88");
    // Still capture saves the study, starts series 2 and opens the still window. It also disables
    // the generate, patient and worklist buttons.
    ed->cmdCaptureImage[0]->click();
    EXPECT_EQ(studyRows(), 1);
    EXPECT_EQ(ed->txtSeriesNum->text(), "2");
    EXPECT_TRUE(app().windows.window("frmAcquireImageCapStill")->isVisible());
    EXPECT_FALSE(app().windows.isLoaded("frmAcquireImage"));
    EXPECT_FALSE(ed->btnRefresh->isEnabled());
    EXPECT_FALSE(ed->btnPatient->isEnabled());
    EXPECT_FALSE(ed->cmdWorklist->isEnabled());
    EXPECT_TRUE(prompter().messages().isEmpty());

    // The second capture button opens the other capture window and starts another series, 3.
    ed->cmdCaptureImage[1]->click();
    EXPECT_TRUE(app().windows.window("frmAcquireImage")->isVisible());
    EXPECT_EQ(ed->txtSeriesNum->text(), "3");
}

TEST_P(EditorTest, StillCaptureWithoutImageStoreAsksForItAndStillCaptures)
{
    standIn("frmAcquireImageCapStill");
    frmTransaction* ed = newStudy();
    ed->txtHospNum->setText("77");
    ed->txtTransNo->setText("89");
    ed->cmdCaptureImage[0]->click();
    // With no image store set, the station asks for one and opens frmServer, but still saves and
    // opens the capture window.
    ASSERT_EQ(prompter().messages(), QStringList {"specify capture folder"});
    EXPECT_EQ(prompter().calls[0].title, std::nullopt);
    EXPECT_TRUE(app().windows.window("frmServer")->isVisible());
    EXPECT_EQ(studyRows(), 1);
    EXPECT_TRUE(app().windows.window("frmAcquireImageCapStill")->isVisible());
}

TEST_P(EditorTest, AFailedValidationOpensNoCaptureWindowAndLeavesTheButtons)
{
    standIn("frmAcquireImageCapStill");
    standIn("frmAcquire");
    app().g.gServerName = "/srv/images";
    app().g.gServerFolder = "store";
    frmTransaction* ed = newStudy();
    ed->cmdCaptureImage[0]->click();
    ed->btnProceed->click();
    // Both capture buttons fail validation, each with its own message. Neither opens a window or
    // changes the buttons or the series number.
    EXPECT_EQ(prompter().messages(), (QStringList {"Patient ID is required!", "Patient ID is required!"}));
    EXPECT_FALSE(app().windows.isLoaded("frmAcquireImageCapStill"));
    EXPECT_FALSE(app().windows.isLoaded("frmAcquire"));
    EXPECT_TRUE(ed->btnRefresh->isEnabled());
    EXPECT_EQ(ed->txtSeriesNum->text(), "1");
}

TEST_P(EditorTest, AFailedSaveIsLoggedAndNoCaptureWindowOpens)
{
    standIn("frmAcquireImageCapStill");
    standIn("frmAcquire");
    app().g.gServerName = "/srv/images";
    app().g.gServerFolder = "store";
    frmTransaction* ed = newStudy();
    ed->txtHospNum->setText("77");
    ed->txtTransNo->setText("90");
    // Renaming the table makes the save fail. The failure goes to the log with no beep, and no
    // capture window opens.
    ASSERT_TRUE(db().exec("ALTER TABLE pacs.tblTransaction RENAME TO tblTransactionGone").ok());
    ed->cmdCaptureImage[0]->click();
    ed->btnProceed->click();
    EXPECT_EQ(prompter().beeps(), 0);
    EXPECT_TRUE(logText().contains("Cannot save, check field sizes.")) << logText().toStdString();
    EXPECT_FALSE(app().windows.isLoaded("frmAcquireImageCapStill"));
    EXPECT_FALSE(app().windows.isLoaded("frmAcquire"));
    EXPECT_TRUE(ed->btnRefresh->isEnabled());
    EXPECT_FALSE(ed->lblSaved->isVisible());
}

TEST_P(EditorTest, ATransDateThatIsNoDateOrAnAccessionNumberTooLongForTheImagesIsRefused)
{
    standIn("frmAcquireImageCapStill");
    app().g.gServerName = "/srv/images";
    app().g.gServerFolder = "store";
    frmTransaction* ed = newStudy();
    ed->txtHospNum->setText("77");
    const struct {
        QString transNo;
        QString date;
        QString message;
    } cases[] = {
        {"90", "someday",
            "Trans Date \"someday\" is not a date: type it as " + datetext::text(QDate::currentDate()) + "."},
        {"90", "3/5/24",
            "Trans Date \"3/5/24\" is not a date: type it as " + datetext::text(QDate::currentDate()) + "."},
        {"12345678901234567", shownDate(2024, 3, 5),
            "Accession Num can have at most 16 characters: the study's images carry it as their Accession Number and "
            "Study ID."},
    };
    for (const auto& c : cases) {
        prompter().calls.clear();
        ed->txtTransNo->setText(c.transNo);
        ed->txtTransDate->setText(c.date);
        ed->cmdCaptureImage[0]->click();
        EXPECT_EQ(prompter().messages(), QStringList {c.message});
        EXPECT_EQ(studyRows(), 0);
        EXPECT_FALSE(app().windows.isLoaded("frmAcquireImageCapStill"));
    }
    // Sixteen characters is the most an accession number may have, and it is accepted where
    // seventeen were refused.
    ed->txtTransNo->setText("1234567890123456");
    ed->cmdCaptureImage[0]->click();
    EXPECT_EQ(studyRows(), 1);
}

TEST_P(EditorTest, TypingStopsAtABoxsLimitButAValueSetByTheProgramIsNeverCut)
{
    frmTransaction* ed = newStudy();
    ed->txtFileNo->setFocus();
    ed->txtFileNo->clear();
    QTest::keyClicks(ed->txtFileNo, "ABCDEFGHIJKLMNOPQRST");
    // The file-number box stops typing after 15 characters.
    EXPECT_EQ(ed->txtFileNo->text(), "ABCDEFGHIJKLMNO");

    const QString longName = "A VERY LONG EXAMINATION NAME THAT HAS MORE THAN FORTY-FIVE LETTERS";
    ed->txtExamName->setText(longName);
    EXPECT_EQ(ed->txtExamName->text(), longName);

    standIn("frmAcquireImageCapStill");
    app().g.gServerName = "/srv/images";
    app().g.gServerFolder = "store";
    ed->txtHospNum->setText("77");
    ed->txtTransNo->setText("90");
    const QString longId = "P123456789012345678901234";
    ed->txtPatientID->setText(longId);
    EXPECT_EQ(ed->txtPatientID->text(), longId);
    prompter().clear();
    // A registration number set by the program keeps its full length in the box, but the capture
    // save refuses it against the 20-character column.
    ed->cmdCaptureImage[0]->click();
    EXPECT_EQ(prompter().messages(),
        QStringList {
            "Registration Number \"" + longId + "\" is longer than the 20 characters the study record holds."});
    EXPECT_EQ(studyRows(), 0);
    EXPECT_FALSE(app().windows.isLoaded("frmAcquireImageCapStill"));
}

TEST_P(EditorTest, CaptureVideoSavesAndOpensTheVideoWindowWithoutANewSeries)
{
    standIn("frmAcquire");
    frmTransaction* ed = newStudy();
    ed->txtHospNum->setText("77");
    ed->txtTransNo->setText("91");
    // Video capture saves and opens frmAcquire without starting a new series. The worklist button
    // stays enabled.
    ed->btnProceed->click();
    EXPECT_TRUE(prompter().messages().isEmpty());
    EXPECT_EQ(studyRows(), 1);
    EXPECT_EQ(ed->txtSeriesNum->text(), "1");
    EXPECT_TRUE(app().windows.window("frmAcquire")->isVisible());
    EXPECT_FALSE(ed->btnRefresh->isEnabled());
    EXPECT_FALSE(ed->btnPatient->isEnabled());
    EXPECT_TRUE(ed->cmdWorklist->isEnabled());
}

TEST_P(EditorTest, ANewStudyAfterAnotherStartsFromEmptyBoxesAndNeverOverwritesIt)
{
    dbrows::insertTransaction(db(), {"400", "77", "77", "US", "US1"});
    ASSERT_TRUE(db().exec("UPDATE pacs.tblTransaction SET StudyUID = '2.25.400' WHERE trans_no = '400'").ok());
    frmTransaction* shown = editor();
    shown->LoadTransaction("400");
    ASSERT_EQ(shown->txtLName->text(), "DOE");

    shown->NewTransaction();
    frmTransaction* ed = editor();
    // NewTransaction after a loaded study returns a different editor, with empty boxes and a fresh
    // study UID.
    EXPECT_NE(ed, shown);
    EXPECT_TRUE(ed->isVisible());
    for (QLineEdit* b : {ed->txtTransNo, ed->txtHospNum, ed->txtPatientID, ed->txtExamId, ed->txtFileNo, ed->txtDocID})
        EXPECT_TRUE(b->text().isEmpty()) << b->objectName().toStdString();
    EXPECT_EQ(ed->txtLName->text(), "LAST NAME");
    EXPECT_TRUE(ed->btnRefresh->isVisible());
    EXPECT_NE(ed->txtStudyUID->text(), "2.25.400");

    // Typing the other study's number by hand does not take over its row either.
    ed->txtHospNum->setText("H2");
    ed->txtTransNo->setText("400");
    ed->cmdSaveTrans->click();
    // Typing an existing accession number by hand is refused, and the stored row keeps its
    // hospital number.
    expectMessage("Accession Num already belongs to another study!", Icon::Critical, QString(""));
    EXPECT_EQ(TransactionStore(db()).find("400").row->hospnum, "77");
}

TEST_P(EditorTest, CloseUnloadsTheEditorAndTheNextUseStartsAnew)
{
    frmTransaction* ed = newStudy();
    ed->txtTransNo->setText("5");
    ed->txtTransNo->setFocus();
    // Escape closes and unloads the editor. The next editor starts empty, and since it is not a
    // new study, the generate button is hidden.
    QTest::keyClick(ed->txtTransNo, Qt::Key_Escape);
    EXPECT_FALSE(app().windows.isLoaded("frmTransaction"));
    frmTransaction* next = editor();
    EXPECT_TRUE(next->txtTransNo->text().isEmpty());
    EXPECT_FALSE(next->btnRefresh->isVisible());
}

TEST_P(EditorTest, ANewStudyFromTheMainWindowIsListedReopenedAndSavedAgain)
{
    pickPatient("DOE");
    auto* main = app().windows.get<frmMain>();
    main->show();
    // cmdAcquire in the main window opens the editor for a new study.
    main->cmdAcquire->click();
    frmTransaction* ed = editor();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ed));
    ed->btnPatient->click();
    ed->btnRefresh->click();
    ed->cmdSaveTrans->click();
    const QString studyUid = ed->txtStudyUID->text();
    ed->btnCancel->click();

    // Search_Exam lists the saved study, and Enter on the grid reopens it with the same StudyUID.
    main->Search_Exam();
    ASSERT_EQ(main->SelectedTransNo(), "1");
    QTest::keyClick(main->fgridPacs, Qt::Key_Return);
    ed = editor();
    EXPECT_TRUE(ed->isVisible());
    EXPECT_EQ(ed->txtTransNo->text(), "1");
    EXPECT_EQ(ed->txtStudyUID->text(), studyUid);
    EXPECT_EQ(ed->txtLName->text(), "DOE");
    EXPECT_TRUE(ed->lblSaved->isVisible());
    ed->txtFileNo->setText("F2");
    ed->cmdSaveTrans->click();
    // Saving again updates the same row instead of adding a second one.
    EXPECT_EQ(studyRows(), 1);
    EXPECT_EQ(TransactionStore(db()).find("1").row->file_no, "F2");
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('|').toStdString();
}

// Registers the parameterised editor tests.
TV_DB_TEST_SUITE(EditorTest);
// Registers the validation cases as a separate suite.
TV_DB_TEST_SUITE(EditorValidationTest);

}
