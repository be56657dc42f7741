#pragma once

#include <QDate>
#include <QString>

// The study the editor holds open, as a value: what a header, a file name, a send or a report needs of it.
// The texts are as the editor shows them.
struct OpenStudy {
    QString transNo;
    QString studyUid;
    QString seriesUid;
    QString seriesNumber;
    // The number of the image being made; the editor advances it before handing the study out for a new image.
    qint64 imageNumber = 0;

    QString hospNum;
    QString patientId;
    QString lastName;
    QString firstName;
    QString middleName;
    QDate birthDate;
    QString gender;

    QString examId;
    QString examName;
    QString modality;
    QString refDocName;
    QString technologist;
    QDate transDate;
    // The Study Time of every image of the study, in DICOM form ("hhmm"): a study's images all carry the same.
    QString studyTime;
    QString fileNo;

    // Last^First^Middle, untrimmed.
    QString patientName() const { return lastName + QLatin1Char('^') + firstName + QLatin1Char('^') + middleName; }
};
