#pragma once

#include "platform/ReportFormula.h"

#include <QList>
#include <QPair>
#include <QString>
#include <memory>

class QPagedPaintDevice;
class QTextDocument;

namespace platform {

// A report: an HTML template whose fields take the values of formulas the program sets.
// In the template, {@Name} is the value of the formula Name and {$Name} the variable Name that a formula declares;
// every value is HTML-escaped, its line breaks becoming <br>. No thread rules beyond Qt's: a QTextDocument is
// built on the calling thread.
class Report {
public:
    ~Report();

    // Reads the template; null and the description in `error` when it is missing or unreadable.
    static std::unique_ptr<Report> open(const QString& templatePath, QString* error);

    // Sets or replaces the formula's text; formulas are evaluated in the order they were first set.
    void setFormula(const QString& name, const QString& text);

    // Evaluates the formulas and fills the template's fields. An error text for a formula that is not valid or a
    // field that no formula gives a value; the report is then left unfilled.
    QString fill();

    // The filled HTML (the template itself before fill()).
    const QString& html() const { return m_html; }
    const ReportVariables& variables() const { return m_variables; }

    // Lays the filled report out on the device's pages (a printer, a PDF writer).
    void print(QPagedPaintDevice& device) const;
    // Writes the filled report to a PDF file; an error text when the file cannot be written.
    QString savePdf(const QString& path) const;

private:
    explicit Report(QString templatePath, QString templateHtml);
    std::unique_ptr<QTextDocument> document() const;

    QString m_templatePath;
    QString m_template;
    QString m_html;
    QList<QPair<QString, QString>> m_formulas;
    ReportVariables m_variables;
};

// The value as HTML text: & < > " ' escaped, line breaks as <br>.
QString reportHtmlEscape(const QString& value);

}
