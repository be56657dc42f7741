#pragma once

#include "core/ops/ResultReport.h"

#include <QDialog>
#include <memory>

class AppContext;
class QPrinter;
class QPrintPreviewWidget;
class QPushButton;
namespace platform {
class Report;
}

// The result report window: a print preview of one filled report, printed or saved as PDF from here.
// A new window is made for each print; the report goes with it when it closes.
class frmReport : public QDialog {
    Q_OBJECT
public:
    explicit frmReport(AppContext& app);
    ~frmReport() override;

    QPrintPreviewWidget* crvReport;
    QPushButton* cmdPrint;
    QPushButton* cmdSavePdf;

    // Shows the filled report; the caption becomes "Result: " and the title. Saving as PDF proposes pdfName in the
    // user's documents folder.
    void ViewReport(const QString& title, std::unique_ptr<platform::Report> report, const QString& pdfName);

    // Fills the result template with the study's values and shows it in a new result window, modal over the
    // owner. A template that cannot be opened or filled is reported in a message box.
    static void PrintResult(
        AppContext& app, const ResultReport::Values& values, const QString& title, QWidget* owner = nullptr);

private:
    void print();
    void savePdf();

    AppContext& m_app;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<platform::Report> m_report;
    QString m_pdfName;
};
