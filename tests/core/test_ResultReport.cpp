#include "core/frmReport.h"
#include "core/ops/ResultReport.h"
#include "platform/ReportEngine.h"
#include "support/AppFixture.h"
#include "support/PdfText.h"

#include <QDir>
#include <QPrintPreviewWidget>
#include <gtest/gtest.h>

namespace {

ResultReport::Values janeDoe()
{
    ResultReport::Values v;
    v.transNo = "2024000123";
    v.patName = "DOE^JANE^";
    v.hospNum = " H9 ";
    v.patientId = "123 ";
    v.gender = "F";
    v.birthDate = "03/14/1970";
    v.examType = "US01";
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

platform::ReportVariables readBack(const QString& declarations)
{
    platform::ReportVariables vars;
    const auto result = platform::evaluateFormula(declarations, vars);
    EXPECT_TRUE(result.ok()) << result.error.toStdString();
    return vars;
}

}

TEST(ResultReport, DeclaresTheFourteenVariablesInTheirOrderAndSpacing)
{
    EXPECT_EQ(ResultReport::VarDeclaration(janeDoe()).toStdString(),
              "stringvar TransNumber := '2024000123';"
              " stringvar PatName := 'DOE^JANE^';"
              " stringvar PatID := 'H9 (123)' ;"
              " stringvar PatGender := 'F';"
              " stringvar PatBdate := '03/14/1970';"
              " stringvar ExamType := 'US01';"
              " stringvar ExamName := 'ULTRASOUND, WHOLE ABDOMEN';"
              " stringvar RefDoc :=  'SMITH, JOHN';"
              " stringvar TransNo := '2024000123';"
              " stringvar TransDate := '05/02/2024';"
              " stringvar FileNo := 'F-77';"
              " stringvar ResultDate  :='Ann O''Neil 05/03/2024';"
              " stringvar RadName  :='Dr. O''Neil, Ann';"
              " stringvar CompanyName  :=' St. Mary''s Hospital';");
}

TEST(ResultReport, EveryValueReadsBackExactlyWhateverItHolds)
{
    const QString awkward[] = {"", "'", "O'Brien's ''twin''", "two\nlines'\n", "a';stringvar PatName := 'x", "  blanks  "};
    for (const QString& text : awkward) {
        ResultReport::Values v;
        v.transNo = v.patName = v.gender = v.birthDate = v.examType = v.examName = v.refDocName = v.transDate =
            v.fileNo = v.interpretedBy = v.radName = v.companyName = text;
        v.hospNum = v.patientId = text;
        const auto vars = readBack(ResultReport::VarDeclaration(v));
        ASSERT_EQ(vars.size(), 14);
        for (const char* name : {"transnumber", "patname", "patgender", "patbdate", "examtype", "examname", "refdoc",
                                 "transno", "transdate", "fileno", "resultdate"})
            EXPECT_EQ(vars.value(name), text) << name;
        EXPECT_EQ(vars.value("patid"), text.trimmed() + " (" + text.trimmed() + ")");
        EXPECT_EQ(vars.value("radname"), "Dr. " + text);
        EXPECT_EQ(vars.value("companyname"), " " + text);

        platform::ReportVariables none;
        const auto interpretation = platform::evaluateFormula(ResultReport::Int(text), none);
        EXPECT_EQ(interpretation.value, text);
    }
}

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
    for (const QString& expected : {QString("St. Mary's Hospital"), QString("DOE^JANE^"), QString("H9 (123)"),
                                    QString("X-RAY <CHEST> & RIBS"), QString("SMITH, JOHN"), QString("2024000123"),
                                    QString("05/02/2024"), QString("Dr. O'Neil, Ann"), v.interpretation})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n---\n" << text.toStdString();
}

TEST(ResultReport, AMissingTemplateIsReportedAndFillsNothing)
{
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
    f.app->windows.setModalRunner([&](QDialog& d) {
        auto& w = dynamic_cast<frmReport&>(d);
        captions << w.windowTitle();
        windows << &w;
        pages = w.crvReport->pageCount();
        return int(QDialog::Rejected);
    });
    frmReport::PrintResult(*f.app, janeDoe(), "DOE^JANE^");
    frmReport::PrintResult(*f.app, janeDoe(), "ROE^RICHARD^");
    EXPECT_EQ(captions, QStringList({"Result: DOE^JANE^", "Result: ROE^RICHARD^"}));
    EXPECT_EQ(pages, 1);
    ASSERT_EQ(windows.size(), 2);
    EXPECT_NE(windows[0], windows[1]);
    EXPECT_TRUE(f.prompter.calls.isEmpty());
}
