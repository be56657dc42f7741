#pragma once

#include <QHash>
#include <QString>

namespace platform {

// The report variables, keyed by name folded to lower case (formula names ignore letter case).
using ReportVariables = QHash<QString, QString>;

// What a formula gave: its value (the value of its last statement), or the failure's description.
struct FormulaResult {
    QString value;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// Evaluates the small formula language the result report uses: statements separated by ";" (a trailing ";"
// allowed), each either a declaration `stringvar Name := 'text'` or a text literal 'text'. A text literal stands
// between single quotes, a doubled single quote inside it is one quote, and it may run over several lines.
// Declared variables are stored into `variables`; on failure nothing is stored.
FormulaResult evaluateFormula(const QString& formula, ReportVariables& variables);

// The text as it stands inside a formula's single-quoted literal: each single quote doubled.
QString formulaQuoted(const QString& text);

}
