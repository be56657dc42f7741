/*
 * Turns a study's values into the two formulas of the result template and shows the filled report.
 * Each value is passed through platform::formulaQuoted and set between fixed texts. PrintResult
 * opens the template from the program data folder, sets both formulas and fills the report. Only a
 * report that opened and filled without error reaches the result window.
 */
#include "core/ResultReport.h"

#include "core/AppContext.h"
#include "core/frmReport.h"
#include "platform/Prompter.h"
#include "platform/ReportEngine.h"

#include <QDir>

namespace ResultReport {

QString VarDeclaration(const Values& v)
{
    // The texts around each value are what the template reads, blanks included.
    struct Row {
        const char* before;
        QString value;
        const char* after;
    };
    // PatID joins two boxes: hospNum " 123 " and patientId "P9" give the value "123 (P9", which
    // the row's closing text ends with ")' ;". ResultDate carries interpretedBy, and the accession
    // number is set twice, as TransNumber and TransNo.
    const Row rows[] = {
        {"stringvar TransNumber := '", v.transNo, "';"},
        {" stringvar PatName := '", v.patName, "';"},
        {" stringvar PatID := '", v.hospNum.trimmed() + " (" + v.patientId.trimmed(), ")' ;"},
        {" stringvar PatGender := '", v.gender, "';"},
        {" stringvar PatBdate := '", v.birthDate, "';"},
        {" stringvar ExamType := '", v.examType, "';"},
        {" stringvar ExamName := '", v.examName, "';"},
        {" stringvar RefDoc :=  '", v.refDocName, "';"},
        {" stringvar TransNo := '", v.transNo, "';"},
        {" stringvar TransDate := '", v.transDate, "';"},
        {" stringvar FileNo := '", v.fileNo, "';"},
        {" stringvar ResultDate  :='", v.interpretedBy, "';"},
        {" stringvar RadName  :='Dr. ", v.radName, "';"},
        {" stringvar CompanyName  :=' ", v.companyName, "';"},
    };
    QString out;
    for (const Row& row : rows)
        out += QLatin1String(row.before) + platform::formulaQuoted(row.value) + QLatin1String(row.after);
    return out;
}

QString Int(const QString& interpretation)
{
    return QLatin1Char('\'') + platform::formulaQuoted(interpretation) + QLatin1Char('\'');
}

void PrintResult(AppContext& app, const Values& values, const QString& title, QWidget* owner)
{
    QString error;
    // open fills error when it returns nothing, and fill returns its own error text, so a single
    // check below covers both failures.
    auto report = platform::Report::open(QDir(programDataFolder()).filePath(kTemplateFile), &error);
    if (report) {
        report->setFormula(QStringLiteral("VarDeclaration"), VarDeclaration(values));
        report->setFormula(QStringLiteral("Int"), Int(values.interpretation));
        error = report->fill();
    }
    if (!error.isEmpty()) {
        app.prompter.message(error, platform::Prompter::Icon::Critical);
        return;
    }
    auto* window = app.windows.get<frmReport>();
    // Reparenting keeps the window's own flags, so it stays a separate window that is only tied to
    // the owner.
    if (owner)
        window->setParent(owner, window->windowFlags());
    window->ViewReport(title, std::move(report));
    app.windows.showModal<frmReport>();
}

}
