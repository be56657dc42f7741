/*
 * Tests the frmReport viewer with a real report. The ReportWindow fixture writes a small template
 * file, opens it, sets two formulas, fills it and passes it to ViewReport together with a proposed
 * PDF name. The tests then save the result as a PDF through scripted file answers, or print it
 * through a replaced modal runner, and check the text read back with pdfText. A cancelled save or
 * print must leave no PDF behind.
 */
#include "core/frmReport.h"
#include "platform/ReportEngine.h"
#include "support/AppFixture.h"
#include "support/PdfText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Each test builds its own fixture, so every test starts with a new temporary dir and a new app
// from AppFixture.
struct ReportWindow : AppFixture {
    ReportWindow()
    {
        const QString path = dir.filePath("report.rpt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The template uses the PatName variable and the Int formula that are set below.
        // expectResultIn checks the text the two produce.
        f.write("<h1>{$PatName}</h1><pre>{@Int}</pre>");
        f.close();
        QString error;
        auto report = platform::Report::open(path, &error);
        report->setFormula("VarDeclaration", "stringvar PatName := 'DOE^JANE^';");
        // The doubled quote inside the formula string is an escaped single quote, which is why the
        // output is expected to read "It's".
        report->setFormula("Int", "'No acute findings.\nIt''s normal.'");
        // fill returns an empty string when it succeeds.
        EXPECT_EQ(report->fill(), "");
        window = app->windows.get<frmReport>();
        // The third argument is the file name the save dialog later proposes.
        window->ViewReport("DOE^JANE^", std::move(report), "88-DOE_JANE.pdf");
    }

    frmReport* window;
};

void expectResultIn(const QString& pdf)
{
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("DOE^JANE^")) << text.toStdString();
    // The embedded newline must survive into the PDF text.
    EXPECT_TRUE(text.contains("No acute findings.\nIt's normal.")) << text.toStdString();
}

}

TEST(frmReport, ShowsTheReportUnderItsTitle)
{
    ReportWindow f;
    EXPECT_EQ(f.window->windowTitle(), "Result: DOE^JANE^");
    EXPECT_EQ(f.window->crvReport->objectName(), "crvReport");
    EXPECT_EQ(f.window->crvReport->pageCount(), 1);
}

TEST(frmReport, SavesThePdfWhereTheUserChooses)
{
    ReportWindow f;
    const QString pdf = f.dir.filePath("result.pdf");
    // type scripts the path the next save-file prompt returns. Without it, the prompt behaves as
    // if the user cancelled.
    f.prompter.type(pdf);
    f.window->cmdSavePdf->click();
    ASSERT_EQ(f.prompter.calls.size(), 1);
    EXPECT_EQ(f.prompter.calls[0].kind, ScriptedPrompter::Call::Kind::SaveFile);
    EXPECT_EQ(f.prompter.calls[0].filter, "PDF files (*.pdf)");
    expectResultIn(pdf);
}

TEST(frmReport, ProposesTheReportsFileNameInAnExistingFolder)
{
    ReportWindow f;
    f.window->cmdSavePdf->click();
    ASSERT_EQ(f.prompter.calls.size(), 1);
    const QFileInfo proposed(f.prompter.calls[0].folder);
    EXPECT_EQ(proposed.fileName(), "88-DOE_JANE.pdf");
    // The proposed path's folder must exist, so the save dialog opens in a valid place.
    EXPECT_TRUE(proposed.dir().exists()) << proposed.filePath().toStdString();
}

TEST(frmReport, ANameTypedWithoutPdfGetsIt)
{
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"result", "result.pdf"},
        {"result.pdf", "result.pdf"},
        {"Result.PDF", "Result.PDF"},
        {"DOE J.", "DOE J..pdf"},
        {"notes.v2", "notes.v2.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ReportWindow f;
        f.prompter.type(f.dir.filePath(c.typed));
        f.window->cmdSavePdf->click();
        EXPECT_EQ(f.prompter.messages(), QStringList());
        // Exactly one PDF, with the expected name, must exist in the folder, in either letter
        // case.
        EXPECT_EQ(QDir(f.dir.path()).entryList({"*.pdf", "*.PDF"}), QStringList(c.saved));
        expectResultIn(f.dir.filePath(c.saved));
    }
}

TEST(frmReport, AFileThatTheAddedPdfNamesIsReplacedOnlyWhenTheUserSaysSo)
{
    ReportWindow f;
    const QString pdf = f.dir.filePath("result.pdf");
    QFile existing(pdf);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();

    f.prompter.type(f.dir.filePath("result"));
    f.prompter.answer(platform::Prompter::Answer::No);
    f.window->cmdSavePdf->click();
    ASSERT_EQ(f.prompter.messages(),
        QStringList(QDir::toNativeSeparators(pdf) + " already exists.\nDo you want to replace it?"));
    EXPECT_EQ(f.prompter.calls.last().buttons, platform::Prompter::Buttons::YesNo);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "kept");
    existing.close();

    f.prompter.type(f.dir.filePath("result"));
    f.prompter.answer(platform::Prompter::Answer::Yes);
    f.window->cmdSavePdf->click();
    expectResultIn(pdf);
}

TEST(frmReport, ACancelledSaveWritesNothing)
{
    ReportWindow f;
    // No path is scripted, so the save prompt returns nothing and no file may appear.
    f.window->cmdSavePdf->click();
    EXPECT_EQ(f.prompter.messages(), QStringList());
    EXPECT_TRUE(QDir(f.dir.path()).entryList({"*.pdf"}).isEmpty());
}

TEST(frmReport, APdfThatCannotBeWrittenIsShown)
{
    ReportWindow f;
    // The parent folder "missing" does not exist, so writing fails and a Critical message starting
    // with the path is expected.
    const QString pdf = f.dir.filePath("missing/result.pdf");
    f.prompter.type(pdf);
    f.window->cmdSavePdf->click();
    ASSERT_EQ(f.prompter.messages().size(), 1);
    EXPECT_TRUE(f.prompter.messages()[0].startsWith("Cannot write " + pdf + ": "));
    EXPECT_EQ(f.prompter.calls.last().icon, platform::Prompter::Icon::Critical);
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST(frmReport, PrintsToThePrinterChosenInThePrintDialog)
{
    ReportWindow f;
    const QString pdf = f.dir.filePath("printed.pdf");
    int dialogs = 0;
    // The runner receives the print dialog and points its printer at a PDF file, so the printed
    // output can be read back. Returning Accepted is what makes printing go ahead.
    f.app->windows.setModalRunner([&](QDialog& d) {
        ++dialogs;
        auto& dialog = dynamic_cast<QPrintDialog&>(d);
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
    f.window->cmdPrint->click();
    EXPECT_EQ(dialogs, 1);
    expectResultIn(pdf);
}

TEST(frmReport, ACancelledPrintDialogPrintsNothing)
{
    ReportWindow f;
    const QString pdf = f.dir.filePath("printed.pdf");
    f.app->windows.setModalRunner([&](QDialog& d) {
        // The output file is set, but Rejected means printing must not start, so no file may exist
        // afterwards.
        dynamic_cast<QPrintDialog&>(d).printer()->setOutputFileName(pdf);
        return int(QDialog::Rejected);
    });
    f.window->cmdPrint->click();
    EXPECT_FALSE(QFileInfo::exists(pdf));
}
