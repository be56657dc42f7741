/*
 * Builds the two formulas of the result template from a study's values, fills the template, and
 * proposes a PDF name. VarDeclaration wraps each formula-quoted value in fixed template text.
 * FillResult opens the template from the data folder, sets both formulas and then fills it. It
 * keeps the report only when every step succeeded.
 */
#include "core/ops/ResultReport.h"

#include "core/ops/StudyLookups.h"

#include <QDir>
#include <QRegularExpression>

namespace ResultReport {

namespace {

// The patient's name as printed, from its DICOM form Last^First^Middle.
QString patientName(const Values& v)
{
    const QStringList parts = v.patName.split(QLatin1Char('^'));
    // value() gives an empty part past the end, so "DOE^JANE" prints as "DOE, JANE" and "DOE"
    // alone as "DOE".
    return lookups::displayName(parts.value(0), parts.value(1), parts.value(2));
}

QString patientIds(const Values& v)
{
    const QString hospNum = v.hospNum.trimmed();
    const QString patientId = v.patientId.trimmed();
    // With either part empty the other stands alone, without brackets: hospital number "H12" and
    // no id give "H12".
    if (hospNum.isEmpty() || patientId.isEmpty())
        return hospNum + patientId;
    return hospNum + QStringLiteral(" (") + patientId + QLatin1Char(')');
}

}

QString VarDeclaration(const Values& v)
{
    // The texts around each value are what the templates read, blanks included.
    struct Row {
        const char* before;
        QString value;
        const char* after;
    };
    // Trimmed only for the Radiologist row, which stays empty without a name; the RadName row
    // takes the box as typed.
    const QString radName = v.radName.trimmed();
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
        {" stringvar PatientName := '", patientName(v), "';"},
        {" stringvar PatientID := '", patientIds(v), "';"},
        {" stringvar ExamCode := '", v.examCode, "';"},
        {" stringvar Radiologist := '", radName.isEmpty() ? QString() : QStringLiteral("Dr. ") + radName, "';"},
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
    // open reports its failure through filled.error and leaves report empty.
    if (!filled.report)
        return filled;
    filled.report->setFormula(QStringLiteral("VarDeclaration"), VarDeclaration(values));
    filled.report->setFormula(QStringLiteral("Int"), Int(values.interpretation));
    filled.error = filled.report->fill();
    // A failed fill drops the report, so no half-filled report reaches the caller, only the error.
    if (!filled.error.isEmpty())
        filled.report.reset();
    return filled;
}

QString PdfFileName(const Values& v)
{
    static const QRegularExpression unsafe(QStringLiteral("[^\\p{L}\\p{N}-]+"));
    auto clean = [](QString text) {
        text.replace(unsafe, QStringLiteral("_"));
        // Each run becomes one "_", so "DOE^JANE Q" gives "DOE_JANE_Q" and "^DOE^" gives "_DOE_".
        // The loops below then strip the edge underscores.
        while (text.startsWith(QLatin1Char('_')))
            text.remove(0, 1);
        while (text.endsWith(QLatin1Char('_')))
            text.chop(1);
        return text;
    };
    QStringList parts {clean(v.transNo), clean(v.patName)};
    // A part made only of unsafe characters cleans to empty and is left out, so no stray "-"
    // appears.
    parts.removeAll(QString());
    return (parts.isEmpty() ? QStringLiteral("Result") : parts.join(QLatin1Char('-'))) + QStringLiteral(".pdf");
}
}
