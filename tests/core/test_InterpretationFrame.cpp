/*
 * Checks the interpretation frame of frmTransaction on transaction 300, which SetUp loads for
 * patient 77 with exam US1, doctor 5 and user 1001. Save must store the text as typed, together
 * with who saved it and when. Blank text and an accession number without a stored row are refused
 * with nothing written. Save and print opens frmReport, whose answer saves a PDF that is checked
 * for its text and layout. The coded library replaces the text only when a choice is accepted.
 * Modal windows are answered through the answers map keyed by window name, modalShown lists the
 * windows shown and prompter() records messages.
 */
#include "core/InterpretationFrame.h"

#include "core/frmReport.h"
#include "core/frmTransaction.h"
#include "support/Dates.h"
#include "support/PdfText.h"
#include "support/SignedInFixture.h"
#include "support/StandInPicker.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

using Icon = platform::Prompter::Icon;

namespace {

// Quotes, an apostrophe and newlines check that the text is stored and printed unchanged.
const QString kInterpretation = QStringLiteral("Liver: normal size, it's \"homogeneous\".\nGallbladder: no stones.\n");

class InterpretationTest : public SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // The base SetUp's ASSERTs end only that function, so this check stops setup from going on
        // after a fatal failure.
        if (HasFatalFailure())
            return;
        dbrows::insertPatient(db(), {"77", "DOE", "JANE", "", QDate(1980, 5, 1)});
        dbrows::insertExam(db(), "US1", "ABDOMEN ULTRASOUND", "US");
        // The doubled quote is SQL escaping for O'BRIEN, the name later expected in the picker
        // request and in the report.
        ASSERT_TRUE(db().exec("INSERT INTO build_file.tbcoDoctor (DoctorID, LastName, FirstName, MiddleName) "
                              "VALUES ('5', 'O''BRIEN', 'RADIA', 'X')")
                        .ok());
        ASSERT_TRUE(db().exec("INSERT INTO pacs.tblUser (employee_code, name_last, name_first, dept_code, "
                              "password_hash) VALUES ('1001', 'DOE', 'JOHN', 'IMG', 'x')")
                        .ok());
        // The second value, 123, appears in the report as "(123)" next to patient ID 77.
        dbrows::insertTransaction(db(), {"300", "123", "77", "US", "US1", QDate(2024, 3, 5), "F1"});
        editor()->LoadTransaction("300");
    }

    frmTransaction* editor() { return app().windows.get<frmTransaction>(); }

    platform::SqlResult row()
    {
        return db().query("SELECT interpretation, radiologist_id, by_interpret, date_interpret "
                          "FROM pacs.tblTransaction WHERE trans_no = '300'");
    }
    void expectNothingWritten()
    {
        const platform::SqlResult r = row();
        EXPECT_TRUE(r.value(0, "interpretation").isNull());
        EXPECT_TRUE(r.value(0, "by_interpret").isNull());
    }
    // Answers the result window by saving its report as a PDF.
    void savePdfOfTheResult(const QString& pdf)
    {
        // pdf is captured by value because the lambda runs later, when frmReport opens; the title
        // is recorded before the save click.
        answers["frmReport"] = [this, pdf](QDialog& d) {
            auto& report = static_cast<frmReport&>(d);
            reportTitle = report.windowTitle();
            prompter().type(pdf);
            report.cmdSavePdf->click();
            // Accepting tells the frame the result window closed normally.
            return int(QDialog::Accepted);
        };
    }

    QString reportTitle;
};

TEST_P(InterpretationTest, TheFrameCarriesItsButtonsAndACourierTextBox)
{
    frmTransaction* ed = editor();
    EXPECT_EQ(ed->cmdCoded->text(), "&Coded Interpret.");
    EXPECT_EQ(ed->cmdSave->text(), "Save &Interpretation");
    EXPECT_EQ(ed->cmdSavePrint->text(), "Save / &Print");
    for (QPushButton* b : {ed->cmdCoded, ed->cmdSave, ed->cmdSavePrint})
        EXPECT_TRUE(ed->fraInt->isAncestorOf(b)) << b->objectName().toStdString();
    EXPECT_EQ(ed->cmdSave->objectName(), "cmdSave");
    EXPECT_EQ(ed->txtInterpret->font().family(), "Courier New");
}

TEST_P(InterpretationTest, SaveStoresTheTextAsTypedAndSaysWhoSavedIt)
{
    frmTransaction* ed = editor();
    EXPECT_EQ(ed->txtIntBy->text().trimmed(), "") << "no interpretation yet";
    ed->txtRadId->setText("5");
    ed->txtInterpret->setPlainText(kInterpretation);
    ed->cmdSave->click();

    const platform::SqlResult r = row();
    EXPECT_EQ(r.text(0, "interpretation"), kInterpretation);
    EXPECT_EQ(r.text(0, "radiologist_id"), "5");
    EXPECT_EQ(r.text(0, "by_interpret"), "1001");
    // Only the first ten characters, the date part, are compared with today.
    EXPECT_EQ(QDate::fromString(r.text(0, "date_interpret").left(10), Qt::ISODate), QDate::currentDate());

    ASSERT_EQ(prompter().calls.size(), 1);
    EXPECT_EQ(
        prompter().calls[0].text, "Interpretation saved. by: 1001 (" + datetext::text(QDate::currentDate()) + ")");
    EXPECT_EQ(prompter().calls[0].icon, Icon::None);
    EXPECT_FALSE(prompter().calls[0].title.has_value());
    // The interpreter box shows who saved the interpretation and when, as loading the study shows it.
    const QString savedBy = ed->txtIntBy->text();
    EXPECT_EQ(savedBy, "JOHN DOE " + datetext::text(QDate::currentDate()));
    // Reloading the study must show the same interpreter text that saving produced.
    ed->LoadTransaction("300");
    EXPECT_EQ(editor()->txtIntBy->text(), savedBy);
}

TEST_P(InterpretationTest, ABlankInterpretationIsRequiredAndNeitherSavedNorPrinted)
{
    frmTransaction* ed = editor();
    // Whitespace alone counts as a blank interpretation.
    ed->txtInterpret->setPlainText("  \n\t ");
    for (QPushButton* b : {ed->cmdSave, ed->cmdSavePrint}) {
        // Cleared for each button, so each click must produce exactly one message of its own.
        prompter().clear();
        b->click();
        ASSERT_EQ(prompter().calls.size(), 1) << b->objectName().toStdString();
        EXPECT_EQ(prompter().calls[0].text, "Interpretation is required!");
        EXPECT_EQ(prompter().calls[0].icon, Icon::Critical);
        EXPECT_EQ(prompter().calls[0].title, QString(""));
    }
    // Called directly, SaveInterpretation also refuses the blank text.
    EXPECT_FALSE(ed->SaveInterpretation());
    expectNothingWritten();
    EXPECT_TRUE(modalShown.isEmpty());
}

TEST_P(InterpretationTest, AnAccessionNumberWithoutRowIsReportedAndNothingPrinted)
{
    frmTransaction* ed = editor();
    // The accession number is changed to one with no stored row, and the message names it.
    ed->txtTransNo->setText("999");
    ed->txtInterpret->setPlainText(kInterpretation);
    ed->cmdSavePrint->click();
    ASSERT_EQ(prompter().messages(),
              QStringList({"No saved study has Accession # 999. The interpretation was not saved."}));
    EXPECT_EQ(prompter().calls[0].icon, Icon::Critical);
    expectNothingWritten();
    EXPECT_TRUE(modalShown.isEmpty());
}

TEST_P(InterpretationTest, SaveAndPrintShowsTheResultWithPatientExamAndInterpretation)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("result.pdf");
    savePdfOfTheResult(pdf);
    frmTransaction* ed = editor();
    ed->txtRadId->setText("5");
    // The LostFocus handler is called directly because setText causes no focus loss; it loads the
    // radiologist whose name the report must show.
    ed->txtRadId_LostFocus();
    ed->txtInterpret->setPlainText(kInterpretation);
    ed->cmdSavePrint->click();

    EXPECT_EQ(modalShown, QStringList({"frmReport"}));
    // The name in the form the editor and the lists show, not in the file's form.
    EXPECT_EQ(reportTitle, "Result: DOE, JANE");
    EXPECT_EQ(row().text(0, "interpretation"), kInterpretation);
    // No override cursor may be left after printing.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_FALSE(prompter().calls.isEmpty());
    // The suggested file name is accession-LAST_FIRST.pdf, here "300-DOE_JANE.pdf".
    EXPECT_EQ(QFileInfo(prompter().calls.last().folder).fileName(), "300-DOE_JANE.pdf");
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(kInterpretation.trimmed())) << text.toStdString();
    const QString layout = pdfLayoutText(pdf);
    // The first print already names the interpreter of the interpretation just saved.
    const QStringList lines = {"Patient: +DOE, JANE ", "Patient ID: +77 \\(123\\)", "Exam Code: +US1\\s",
        "Examination: +ABDOMEN ULTRASOUND", "Dr\\. O'BRIEN, RADIA X",
        "Interpreted by: +JOHN DOE " + QRegularExpression::escape(datetext::text(QDate::currentDate()))};
    for (const QString& line : lines)
        EXPECT_TRUE(layout.contains(QRegularExpression(line))) << line.toStdString() << "\n" << layout.toStdString();
}

TEST_P(InterpretationTest, TheCodedLibraryReplacesTheTextOnlyWhenATextWasChosen)
{
    // A stand-in answers for the library, so the test reads what the frame hands over.
    registerStandIn<PickedInterpretation>(app(), "frmExamCoded");
    QStringList handedOver;
    bool choose = true;
    // The picker is answered here so the test can read the exam and radiologist it receives, and
    // can choose to accept or reject.
    answers["frmExamCoded"] = [&](QDialog& d) {
        auto& library = dynamic_cast<StandInPicker<PickedInterpretation>&>(d);
        const PickedInterpretation::Request& r = library.request;
        handedOver = QStringList{r.examCode, r.examName, r.radiologistId, r.radiologistName};
        if (choose)
            library.answer = PickedInterpretation{"Coded normal abdomen."};
        return choose ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    frmTransaction* ed = editor();
    ed->txtRadId->setText("5");
    ed->txtRadId_LostFocus();
    ed->txtInterpret->setPlainText("typed");
    ed->cmdCoded->click();
    EXPECT_EQ(handedOver, QStringList({"US1", "ABDOMEN ULTRASOUND", "5", "O'BRIEN, RADIA X"}));
    EXPECT_EQ(ed->txtInterpret->toPlainText(), "Coded normal abdomen.");

    // A rejected library leaves the text from the accepted choice in place.
    choose = false;
    ed->cmdCoded->click();
    EXPECT_EQ(ed->txtInterpret->toPlainText(), "Coded normal abdomen.");
}

TEST_P(InterpretationTest, TheRealLibraryHandsItsChosenTextToTheInterpretation)
{
    // The library lists the exam code row of a doctor marked as radiologist, and its text is
    // kInterpretation.
    ASSERT_TRUE(db().exec("INSERT INTO pacs.tblDoctor (doctor_id, name_last, name_first, radiologist) "
                          "VALUES (5, 'O''BRIEN', 'RADIA', 'Y')")
                    .ok());
    ASSERT_TRUE(db().exec("INSERT INTO pacs.tblExamCode (exam_id, examcode, radiologist_id) VALUES (?, ?, 5)",
                        {"US1", kInterpretation})
                    .ok());
    answers["frmExamCoded"] = [](QDialog& d) {
        d.show();
        d.findChild<QPushButton*>("cmdSelect")->click();
        // The window's result after the select click is what the frame receives.
        return d.result();
    };
    frmTransaction* ed = editor();
    ed->txtRadId->setText("5");
    ed->txtRadId_LostFocus();
    ed->txtInterpret->setPlainText("typed");
    ed->cmdCoded->click();
    EXPECT_EQ(ed->txtInterpret->toPlainText(), kInterpretation);
}

TEST_P(InterpretationTest, ClosingTheLibraryKeepsTheTypedText)
{
    // With no answer set for frmExamCoded, the library is shown once and the typed text stays.
    editor()->txtInterpret->setPlainText("typed");
    editor()->cmdCoded->click();
    EXPECT_EQ(modalShown, QStringList {"frmExamCoded"});
    EXPECT_EQ(editor()->txtInterpret->toPlainText(), "typed");
}

TV_DB_TEST_SUITE(InterpretationTest);

}
