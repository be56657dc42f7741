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
    QString examType;       // txtExamType: the modality
    QString examCode;       // txtExamId
    QString examName;       // txtExamName
    QString refDocName;     // txtDocName
    QString transDate;      // txtTransDate
    QString fileNo;         // txtFileNo
    QString interpretedBy;  // txtIntBy: the interpreter's full name and the interpretation date, as stored
    QString radName;        // txtRadName
    QString companyName;    // gCompanyName
    QString interpretation; // txtInterpret
};

inline const QString kTemplateFile = QStringLiteral("ResultPrintSQL.rpt");

// The "VarDeclaration" formula: the fourteen report variables every station's template reads, values as in the
// boxes, then the values in the form the shipped template prints: PatientName ("DOE, JANE Q"), PatientID (the
// hospital number, the registration number in brackets only when there is one), ExamCode and Radiologist
// ("Dr. " and the name, empty without a name).
QString VarDeclaration(const Values& values);
// The "Int" formula: the interpretation as a quoted text.
QString Int(const QString& interpretation);

// The template of the program's data folder filled with the study's values, or why it could not be.
struct Filled {
    QString error;
    std::unique_ptr<platform::Report> report;
};
Filled FillResult(const Values& values, const QString& dataFolder);

// The name proposed for the result saved as PDF: accession number and patient name, "2024000123-DOE_JANE_Q.pdf";
// every run of characters other than letters, digits and "-" becomes one "_". "Result.pdf" when both are empty.
QString PdfFileName(const Values& values);
}
