/*
 * Shows one filled result report in a print preview, from which it is printed or saved as PDF.
 * PrintResult fills the template from the study's values, takes the window from app.windows, hands
 * it the report through ViewReport and shows it modal. ViewReport keeps the report, enables the
 * two buttons only when a report came, and makes the preview repaint. The preview, print() and
 * savePdf() all draw from the same m_report, and the window's one printer serves both the preview
 * and the print dialog.
 */
#include "core/frmReport.h"

#include "platform/Prompter.h"
#include "platform/ReportEngine.h"
#include "ui/AppContext.h"
#include "ui/Named.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Where a saved result is proposed: the user's documents folder, the home folder where there is none.
QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the location is empty or is not an existing directory,
    // for example a documents path that was never created.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

}

frmReport::frmReport(AppContext& app)
    : QDialog(nullptr), m_app(app), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName("frmReport");
    setWindowTitle("Result: ");
    resize(820, 900);

    cmdPrint = named(new QPushButton("&Print", this), "cmdPrint");
    cmdSavePdf = named(new QPushButton("Save as P&DF", this), "cmdSavePdf");
    // Both stay disabled until ViewReport brings a report: print() and savePdf() use m_report
    // without checking it.
    cmdPrint->setEnabled(false);
    cmdSavePdf->setEnabled(false);
    crvReport = named(new QPrintPreviewWidget(m_printer.get(), this), "crvReport");
    crvReport->setZoomMode(QPrintPreviewWidget::FitToWidth);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdPrint);
    buttons->addWidget(cmdSavePdf);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(crvReport, 1);

    // The preview asks for its pages through this on every repaint; before a report is given
    // nothing is drawn.
    connect(crvReport, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        if (m_report)
            m_report->print(*printer);
    });
    connect(cmdPrint, &QPushButton::clicked, this, &frmReport::print);
    connect(cmdSavePdf, &QPushButton::clicked, this, &frmReport::savePdf);
}

// Defined here rather than in the header so that the unique_ptr members can destroy QPrinter and
// platform::Report, which the header only declares.
frmReport::~frmReport() = default;

void frmReport::ViewReport(const QString& title, std::unique_ptr<platform::Report> report, const QString& pdfName)
{
    setWindowTitle("Result: " + title);
    // Any report held before is destroyed here.
    m_report = std::move(report);
    m_pdfName = pdfName;
    cmdPrint->setEnabled(m_report != nullptr);
    cmdSavePdf->setEnabled(m_report != nullptr);
    // Triggers paintRequested, so the preview shows the report just given.
    crvReport->updatePreview();
}

void frmReport::print()
{
    QPrintDialog dialog(m_printer.get(), this);
    // A cancelled dialog prints nothing; an accepted one leaves its choices in m_printer, which
    // the preview then redraws with.
    if (m_app.windows.runModal(dialog) != QDialog::Accepted)
        return;
    m_report->print(*m_printer);
    crvReport->updatePreview();
}

void frmReport::savePdf()
{
    QString path =
        m_app.prompter.saveFile("Save as PDF", "PDF files (*.pdf)", QDir(documentsFolder()).filePath(m_pdfName));
    // An empty path is taken as no choice, and nothing is saved.
    if (path.isEmpty())
        return;
    // The file is a PDF whatever name was typed. The dialog asked about the name as typed, so a file of the name
    // with ".pdf" is replaced only when the user says so.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        // For example "result" becomes "result.pdf", while "result.PDF" is kept as typed because
        // the test above ignores case.
        path += QLatin1String(".pdf");
        if (QFileInfo::exists(path)
            && !m_app.prompter.askYesNo(QDir::toNativeSeparators(path) + " already exists.\nDo you want to replace it?",
                std::nullopt, platform::Prompter::Icon::Exclamation))
            return;
    }
    const QString error = m_report->savePdf(path);
    if (!error.isEmpty())
        m_app.prompter.message(error, platform::Prompter::Icon::Critical);
}

void frmReport::PrintResult(AppContext& app, const ResultReport::Values& values, const QString& title, QWidget* owner)
{
    ResultReport::Filled filled = ResultReport::FillResult(values, programDataFolder());
    // A fill error stops here, before any window is fetched or shown.
    if (!filled.error.isEmpty()) {
        app.prompter.message(filled.error, platform::Prompter::Icon::Critical);
        return;
    }
    auto* window = app.windows.get<frmReport>();
    if (owner)
        window->setParent(owner, window->windowFlags());
    window->ViewReport(title, std::move(filled.report), ResultReport::PdfFileName(values));
    app.windows.showModal<frmReport>();
}
