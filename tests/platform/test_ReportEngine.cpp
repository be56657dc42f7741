/*
 * Tests platform::Report: opening a template file, setting formulas, filling {$Variable} and
 * {@Formula} fields with HTML-escaped values, and saving a PDF. Faults come back as full
 * sentences, and a fill that fails leaves the HTML as it was. openTemplate writes the given HTML
 * to report.rpt in the test's folder and fails the test when opening does not succeed.
 */
#include "platform/ReportEngine.h"
#include "support/PdfText.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<platform::Report> openTemplate(QTemporaryDir& dir, const QByteArray& html)
{
    const QString path = dir.filePath("report.rpt");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(html);
    f.close();
    QString error;
    // On failure the error text is set and a null pointer comes back, and that null is still
    // returned to the caller.
    auto report = platform::Report::open(path, &error);
    EXPECT_TRUE(report) << error.toStdString();
    return report;
}

}

TEST(ReportEngine, AMissingTemplateIsReportedWithItsPath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ResultPrintSQL.rpt");
    QString error;
    EXPECT_EQ(platform::Report::open(path, &error), nullptr);
    EXPECT_EQ(error, "The report template " + path + " was not found.");

    // A folder given as the template path gets the same not-found message.
    EXPECT_EQ(platform::Report::open(dir.path(), &error), nullptr);
    EXPECT_EQ(error, "The report template " + dir.path() + " was not found.");
}

TEST(ReportEngine, FieldsTakeTheFormulaValuesAndVariablesHtmlEscaped)
{
    QTemporaryDir dir;
    // The template writes {$name} and the declaration names Name, so variable names match
    // regardless of case. The style block has no fields and must come through unchanged.
    auto report = openTemplate(dir, "<p title=\"{$Name}\">{$name}</p><div>{@Int}</div><style>p { margin: 0 }</style>");
    // Two single quotes inside a quoted text stand for one quote, so O''Hara fills as O&#39;Hara.
    report->setFormula("VarDeclaration", "stringvar Name := '<b>Tom</b> & \"Jerry\" O''Hara';");
    // Both \n and \r\n become one <br>.
    report->setFormula("Int", "'a < b\nc > d\r\ne'");
    ASSERT_EQ(report->fill(), "");
    EXPECT_EQ(report->html(),
              "<p title=\"&lt;b&gt;Tom&lt;/b&gt; &amp; &quot;Jerry&quot; O&#39;Hara\">"
              "&lt;b&gt;Tom&lt;/b&gt; &amp; &quot;Jerry&quot; O&#39;Hara</p>"
              "<div>a &lt; b<br>c &gt; d<br>e</div><style>p { margin: 0 }</style>");
}

TEST(ReportEngine, ALaterFormulaTextReplacesTheEarlierOne)
{
    QTemporaryDir dir;
    auto report = openTemplate(dir, "{@Int}");
    report->setFormula("Int", "'first'");
    // Formula names also ignore case, so INT replaces the text set for Int.
    report->setFormula("INT", "'second'");
    ASSERT_EQ(report->fill(), "");
    EXPECT_EQ(report->html(), "second");
}

TEST(ReportEngine, AFieldWithoutValueOrAFaultyFormulaLeavesTheReportUnfilled)
{
    QTemporaryDir dir;
    const QByteArray html = "<p>{$PatName}</p><p>{@Int}</p>";
    struct Case {
        const char* declarations;
        const char* interpretation;
        const char* error;
    } cases[] = {
        {"stringvar Other := 'x';", "'ok'",
         "The report template report.rpt has the field {$PatName}, which no formula gives a value."},
        {"stringvar PatName := 'x';", "'not closed",
         "The report formula Int is not valid: the text is not closed by a single quote at character 1"},
        {"stringvar PatName := x;", "'ok'",
         "The report formula VarDeclaration is not valid: a text in single quotes expected for PatName at character 22"},
    };
    for (const Case& c : cases) {
        auto report = openTemplate(dir, html);
        report->setFormula("VarDeclaration", c.declarations);
        report->setFormula("Int", c.interpretation);
        EXPECT_EQ(report->fill().toStdString(), c.error);
        // Whatever the fault, the HTML keeps its unfilled fields.
        EXPECT_EQ(report->html(), html);
    }

    // With no formula set at all, the {@Int} field has no value.
    auto report = openTemplate(dir, "{@Int}");
    EXPECT_EQ(report->fill().toStdString(),
              "The report template report.rpt has the field {@Int}, which no formula gives a value.");
}

TEST(ReportEngine, SavesAPdfWhoseTextReadsBack)
{
    QTemporaryDir dir;
    auto report = openTemplate(dir, "<h1>{$Title}</h1><p>{@Int}</p>");
    report->setFormula("VarDeclaration", "stringvar Title := 'Fish & Chips <Ltd>';");
    report->setFormula("Int", "'First line.\nIt''s the second line.'");
    ASSERT_EQ(report->fill(), "");
    const QString pdf = dir.filePath("out.pdf");
    ASSERT_EQ(report->savePdf(pdf), "");
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Fish & Chips <Ltd>")) << text.toStdString();
    // The PDF text shows the plain characters, not the HTML escapes, and '' reads back as one
    // quote.
    EXPECT_TRUE(text.contains("First line.\nIt's the second line.")) << text.toStdString();
}

TEST(ReportEngine, APdfThatCannotBeWrittenIsReported)
{
    QTemporaryDir dir;
    auto report = openTemplate(dir, "<p>text</p>");
    ASSERT_EQ(report->fill(), "");
    const QString pdf = dir.filePath("no/such/folder/out.pdf");
    const QString error = report->savePdf(pdf);
    EXPECT_TRUE(error.startsWith("Cannot write " + pdf + ": ")) << error.toStdString();
    // A PDF that cannot be written leaves no file at its path.
    EXPECT_FALSE(QFileInfo::exists(pdf));
}
