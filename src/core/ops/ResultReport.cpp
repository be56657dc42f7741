#include "core/ops/ResultReport.h"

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

Filled FillResult(const Values& values, const QString& dataFolder)
{
    Filled filled;
    filled.report = platform::Report::open(QDir(dataFolder).filePath(kTemplateFile), &filled.error);
    if (!filled.report)
        return filled;
    filled.report->setFormula(QStringLiteral("VarDeclaration"), VarDeclaration(values));
    filled.report->setFormula(QStringLiteral("Int"), Int(values.interpretation));
    filled.error = filled.report->fill();
    if (!filled.error.isEmpty())
        filled.report.reset();
    return filled;
}

}
