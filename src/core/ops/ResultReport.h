#pragma once

#include "platform/ReportEngine.h"

#include <QString>
#include <memory>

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

// The template of the program's data folder filled with the study's values, or why it could not be.
struct Filled {
    QString error;
    std::unique_ptr<platform::Report> report;
};
Filled FillResult(const Values& values, const QString& dataFolder);

}
