/*
 * Checks the result-report helpers: the formula text that declares the report variables, the
 * separate interpretation formula, filling the shipped template, naming the PDF, and opening the
 * result window. Declarations are checked by parsing them back with platform::evaluateFormula, and
 * printed output by saving a PDF and extracting its text. The study built by janeDoe() is the
 * common base that single tests adjust.
 */
#include "core/frmReport.h"
#include "core/ops/ResultReport.h"
#include "platform/ReportEngine.h"
#include "support/AppFixture.h"
#include "support/PdfText.h"

#include <QDir>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A fully filled study. The blanks around hospNum and patientId exercise trimming, the apostrophes
// in interpretedBy, radName and companyName exercise quote doubling, and the interpretation holds
// line breaks, one of them an empty line.
ResultReport::Values janeDoe()
{
    ResultReport::Values v;
    v.transNo = "2024000123";
    v.patName = "DOE^JANE^";
    v.hospNum = " H9 ";
    v.patientId = "123 ";
    v.gender = "F";
    v.birthDate = "03/14/1970";
    v.examType = "US";
    v.examCode = "US01";
    v.examName = "ULTRASOUND, WHOLE ABDOMEN";
    v.refDocName = "SMITH, JOHN";
    v.transDate = "05/02/2024";
    v.fileNo = "F-77";
    v.interpretedBy = "Ann O'Neil 05/03/2024";
    v.radName = "O'Neil, Ann";
    v.companyName = "St. Mary's Hospital";
    v.interpretation = "Liver is normal in size.\nNo focal lesion.\n\nIMPRESSION: Normal study.";
    return v;
}

// Runs a declaration string through the report engine's formula evaluator and returns the
// variables it set. A parse error is a non-fatal failure carrying the engine's message. The tests
// look names up in lower case.
platform::ReportVariables readBack(const QString& declarations)
{
    platform::ReportVariables vars;
    const auto result = platform::evaluateFormula(declarations, vars);
    EXPECT_TRUE(result.ok()) << result.error.toStdString();
    return vars;
}

}

// The text must match exactly, irregular spacing included, so any reformatting of the builder
// breaks it. Traced: DOE^JANE^ is declared raw as PatName but as 'DOE, JANE' in PatientName; ' H9
// ' and '123 ' are trimmed into 'H9 (123)'; radName gains a 'Dr. ' prefix and companyName a
// leading blank; each apostrophe inside a quoted value is doubled.
TEST(ResultReport, DeclaresTheFourteenVariablesInTheirOrderAndSpacingThenThePrintedForms)
{
    EXPECT_EQ(ResultReport::VarDeclaration(janeDoe()).toStdString(),
        "stringvar TransNumber := '2024000123';"
        " stringvar PatName := 'DOE^JANE^';"
        " stringvar PatID := 'H9 (123)' ;"
        " stringvar PatGender := 'F';"
        " stringvar PatBdate := '03/14/1970';"
        " stringvar ExamType := 'US';"
        " stringvar ExamName := 'ULTRASOUND, WHOLE ABDOMEN';"
        " stringvar RefDoc :=  'SMITH, JOHN';"
        " stringvar TransNo := '2024000123';"
        " stringvar TransDate := '05/02/2024';"
        " stringvar FileNo := 'F-77';"
        " stringvar ResultDate  :='Ann O''Neil 05/03/2024';"
        " stringvar RadName  :='Dr. O''Neil, Ann';"
        " stringvar CompanyName  :=' St. Mary''s Hospital';"
        " stringvar PatientName := 'DOE, JANE';"
        " stringvar PatientID := 'H9 (123)';"
        " stringvar ExamCode := 'US01';"
        " stringvar Radiologist := 'Dr. O''Neil, Ann';");
}

// The printed forms drop parts that are empty or blank: a missing middle name leaves no trailing
// blank, a missing first name leaves the last name alone, and a missing last name leaves no comma.
// The patient ID falls back to whichever number is present, without parentheses. A blank
// radiologist name gives an empty string rather than a bare 'Dr. '.
TEST(ResultReport, PrintedFormsLeaveOutWhatIsMissing)
{
    const struct {
        const char* patName;
        const char* hospNum;
        const char* patientId;
        const char* radName;
        const char* patientName;
        const char* patientIds;
        const char* radiologist;
    } cases[] = {
        {"DOE^JANE^Q", "H9", "123", "O'NEIL, ANN", "DOE, JANE Q", "H9 (123)", "Dr. O'NEIL, ANN"},
        {"DOE^JANE^", "PID0001", "", "", "DOE, JANE", "PID0001", ""},
        {"DOE^^", " PID0001 ", "  ", " ", "DOE", "PID0001", ""},
        {"^JANE^Q", "", "123", "HOUSE", "JANE Q", "123", "Dr. HOUSE"},
        {"^^", "", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.patName);
        ResultReport::Values v;
        v.patName = c.patName;
        v.hospNum = c.hospNum;
        v.patientId = c.patientId;
        v.radName = c.radName;
        const auto vars = readBack(ResultReport::VarDeclaration(v));
        EXPECT_EQ(vars.value("patientname"), c.patientName);
        EXPECT_EQ(vars.value("patientid"), c.patientIds);
        EXPECT_EQ(vars.value("radiologist"), c.radiologist);
    }
}

// Each awkward text must come back unchanged. The one that closes a quote and begins another
// declaration shows that the doubling keeps it inside its value, which is why exactly eighteen
// variables come back.
TEST(ResultReport, EveryValueReadsBackExactlyWhateverItHolds)
{
    const QString awkward[] = {"", "'", "O'Brien's ''twin''", "two\nlines'\n", "a';stringvar PatName := 'x", "  blanks  "};
    for (const QString& text : awkward) {
        ResultReport::Values v;
        v.transNo = v.patName = v.gender = v.birthDate = v.examType = v.examCode = v.examName = v.refDocName =
            v.transDate = v.fileNo = v.interpretedBy = v.radName = v.companyName = text;
        v.hospNum = v.patientId = text;
        const auto vars = readBack(ResultReport::VarDeclaration(v));
        ASSERT_EQ(vars.size(), 18);
        for (const char* name : {"transnumber", "patname", "patgender", "patbdate", "examtype", "examcode", "examname",
                 "refdoc", "transno", "transdate", "fileno", "resultdate"})
            EXPECT_EQ(vars.value(name), text) << name;
        // Unlike the printed PatientID, PatID always takes the two-number form, so an empty text
        // gives ' ()'.
        EXPECT_EQ(vars.value("patid"), text.trimmed() + " (" + text.trimmed() + ")");
        EXPECT_EQ(vars.value("radname"), "Dr. " + text);
        EXPECT_EQ(vars.value("companyname"), " " + text);

        // The interpretation formula is evaluated on its own, with no variables, and yields the
        // text unchanged.
        platform::ReportVariables none;
        const auto interpretation = platform::evaluateFormula(ResultReport::Int(text), none);
        EXPECT_EQ(interpretation.value, text);
    }
}

// The exam name and interpretation carry angle brackets, ampersands and double quotes; finding
// them verbatim in the PDF shows the template prints them as text rather than markup. FillResult
// and savePdf report success with an empty error string.
TEST(ResultReport, TheShippedTemplatePrintsTheStudyToPdf)
{
    ResultReport::Values v = janeDoe();
    v.examName = "X-RAY <CHEST> & RIBS";
    v.interpretation = "Heart size is normal; \"no\" effusion.\nBone density < expected & no fracture.\n"
                       "IMPRESSION: <b>Normal</b> chest.";
    const ResultReport::Filled filled = ResultReport::FillResult(v, programDataFolder());
    ASSERT_EQ(filled.error, "");
    const auto& report = filled.report;

    QTemporaryDir dir;
    const QString pdf = dir.filePath("result.pdf");
    ASSERT_EQ(report->savePdf(pdf), "");
    const QString text = pdfText(pdf);
    for (const QString& expected : {QString("St. Mary's Hospital"), QString("DOE, JANE"), QString("H9 (123)"),
             QString("X-RAY <CHEST> & RIBS"), QString("SMITH, JOHN"), QString("2024000123"), QString("05/02/2024"),
             QString("Dr. O'Neil, Ann"), v.interpretation})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n---\n" << text.toStdString();
    // No caret on the page means that only the converted name forms are printed, never the raw
    // PatName.
    EXPECT_FALSE(text.contains('^')) << text.toStdString();
}

// Uses the layout-keeping extraction so that a label and its value stay on one line. Each label
// must be followed by its colon, whitespace and the value, all bounded by whitespace or a line
// end, so 'Patient' cannot match inside 'Patient ID'.
TEST(ResultReport, EachPrintedLabelStandsApartFromItsValue)
{
    struct Study {
        const char* name;
        std::function<void(ResultReport::Values&)> change;
        std::vector<std::pair<QString, QString>> lines; // label and the value printed after it
    };
    const Study studies[] = {
        {"every value", [](ResultReport::Values&) {},
            {{"Patient", "DOE, JANE"}, {"Patient ID", "H9 (123)"}, {"Birth Date", "03/14/1970"}, {"Gender", "F"},
                {"Referring Doctor", "SMITH, JOHN"}, {"Examination", "ULTRASOUND, WHOLE ABDOMEN"},
                {"Accession No.", "2024000123"}, {"Exam Date", "05/02/2024"}, {"Exam Code", "US01"}, {"Modality", "US"},
                {"File No.", "F-77"}, {"Interpreted by", "Ann O'Neil 05/03/2024"}}},
        {"no registration number, no middle name",
            [](ResultReport::Values& v) {
                v.patName = "ROE^RICHARD^";
                v.hospNum = "PID0001";
                v.patientId = "";
            },
            {{"Patient", "ROE, RICHARD"}, {"Patient ID", "PID0001"}}},
    };
    for (const Study& study : studies) {
        SCOPED_TRACE(study.name);
        ResultReport::Values v = janeDoe();
        study.change(v);
        const ResultReport::Filled filled = ResultReport::FillResult(v, programDataFolder());
        ASSERT_EQ(filled.error, "");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("result.pdf");
        ASSERT_EQ(filled.report->savePdf(pdf), "");
        const QString text = pdfLayoutText(pdf);
        for (const auto& [label, value] : study.lines) {
            // Both parts are escaped so parentheses and dots match literally; MultilineOption lets
            // ^ and $ match at every line.
            const QRegularExpression line("(^|\\s)" + QRegularExpression::escape(label + ":") + "\\s+"
                    + QRegularExpression::escape(value) + "(\\s|$)",
                QRegularExpression::MultilineOption);
            EXPECT_TRUE(line.match(text).hasMatch()) << label.toStdString() << "\n---\n" << text.toStdString();
        }
        // No empty parentheses appear, so a study without a patient number prints the hospital
        // number alone.
        EXPECT_FALSE(text.contains("()")) << text.toStdString();
    }
}

// The file name joins the trimmed accession number and the name parts with a dash and turns
// carets, blanks, slashes and apostrophes into underscores, keeping letters beyond ASCII. Traced:
// 'DOE JR.^JOHN^' gives 'DOE_JR_JOHN' with no trace of the dot or the empty middle name; ' 88 '
// with '^^' gives '88.pdf'; with nothing at all the name is 'Result.pdf'.
TEST(ResultReport, ThePdfIsNamedAfterAccessionAndPatient)
{
    const struct {
        const char* transNo;
        const char* patName;
        const char* file;
    } cases[] = {
        {"2024000123", "DOE^JANE^Q", "2024000123-DOE_JANE_Q.pdf"},
        {"88", "DOE JR.^JOHN^", "88-DOE_JR_JOHN.pdf"},
        {"A/77", "O'NEIL^SEÁN^", "A_77-O_NEIL_SEÁN.pdf"},
        {" 88 ", "^^", "88.pdf"},
        {"", "DOE^^", "DOE.pdf"},
        {"", "^^", "Result.pdf"},
    };
    for (const auto& c : cases) {
        ResultReport::Values v;
        // Decoded as UTF-8 so the accented letter reaches the function as one character.
        v.transNo = QString::fromUtf8(c.transNo);
        v.patName = QString::fromUtf8(c.patName);
        EXPECT_EQ(ResultReport::PdfFileName(v), QString::fromUtf8(c.file)) << c.transNo << " " << c.patName;
    }
}

TEST(ResultReport, AMissingTemplateIsReportedAndFillsNothing)
{
    // An empty folder holds no template, so FillResult reports an error and leaves the report
    // pointer empty.
    QTemporaryDir empty;
    const ResultReport::Filled filled = ResultReport::FillResult(janeDoe(), empty.path());
    EXPECT_NE(filled.error, "");
    EXPECT_FALSE(filled.report);
}

TEST(ResultReport, PrintResultOpensANewResultWindowForEachPrint)
{
    AppFixture f;
    QStringList captions;
    QList<frmReport*> windows;
    int pages = 0;
    // Replaces the modal loop. The runner records each window's caption, address and page count,
    // then returns Rejected at once so PrintResult does not block.
    f.app->windows.setModalRunner([&](QDialog& d) {
        auto& w = dynamic_cast<frmReport&>(d);
        captions << w.windowTitle();
        windows << &w;
        pages = w.crvReport->pageCount();
        return int(QDialog::Rejected);
    });
    frmReport::PrintResult(*f.app, janeDoe(), "DOE^JANE^");
    frmReport::PrintResult(*f.app, janeDoe(), "ROE^RICHARD^");
    // The caption shows the name passed in, carets and all.
    EXPECT_EQ(captions, QStringList({"Result: DOE^JANE^", "Result: ROE^RICHARD^"}));
    EXPECT_EQ(pages, 1);
    ASSERT_EQ(windows.size(), 2);
    // Different addresses show that each print builds its own window.
    EXPECT_NE(windows[0], windows[1]);
    EXPECT_TRUE(f.prompter.calls.isEmpty());
}
