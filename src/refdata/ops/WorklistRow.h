#pragma once

#include <QString>
#include <QStringList>

// A row of the worklist window's result grid: one answer of the worklist node as twelve texts.
namespace worklist {

enum Column {
    ColAccession,
    ColPatientId,
    ColPatientName,
    ColGender,
    ColBirthdate,
    ColDoctorName,
    ColModality,
    ColProcCode,
    ColProcDesc,
    ColDate,
    ColRemarks,
    ColHidden,
    ColumnCount
};

struct PersonName {
    QString last;
    QString first;
    QString middle;
};
// Last, first and middle name of a name in DICOM form; a missing part is empty, parts after the third dropped.
PersonName splitPatientName(const QString& dicomName);

struct Doctor {
    QString id;
    QString last;
    QString first;
    QString middle;
};
// The referring doctor as the worklist node sends it: doctor id^last^first^middle.
Doctor splitDoctorName(const QString& text);

}
