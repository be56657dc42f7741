#pragma once

#include <QString>

class AppContext;
class QWidget;

// The printed result of a study: the two formulas handed to the template "ResultPrintSQL.rpt".
namespace ResultReport {

// The open study's values the result report shows, each as read from its box of the study editor.
struct Values {
    QString transNo;        // txtTransNo
    QString patName;        // GetPatName: Last^First^Middle
    QString hospNum;        // txtHospNum
    QString patientId;      // txtPatientID
    QString gender;         // txtGender
    QString birthDate;      // txtBDate
    QString examType;       // txtExamType
    QString examName;       // txtExamName
    QString refDocName;     // txtDocName
    QString transDate;      // txtTransDate
    QString fileNo;         // txtFileNo
    QString interpretedBy;  // txtIntBy: the interpreter's full name and the interpretation date, as loaded
    QString radName;        // txtRadName
    QString companyName;    // gCompanyName
    QString interpretation; // txtInterpret
};

inline const QString kTemplateFile = QStringLiteral("ResultPrintSQL.rpt");

// The "VarDeclaration" formula: the fourteen report variables.
QString VarDeclaration(const Values& values);
// The "Int" formula: the interpretation as a quoted text.
QString Int(const QString& interpretation);

// Fills the template with the study's values and shows it in a new result window titled "Result: " and the
// title, modal over the owner. A template that cannot be opened or filled is reported in a message box.
void PrintResult(AppContext& app, const Values& values, const QString& title, QWidget* owner = nullptr);

}
