#pragma once

#include "platform/Database.h"

#include <QDate>
#include <QString>

// The filters of the main window's study list.
struct StudyListFilter {
    QString lastName;     // last-name or accession-number prefix as typed; trimmed here; "%" and "_" are wildcards
    bool examDate = true; // "&Exam Date:" selected: only studies of `date`
    QDate date;
    bool pendingOnly = false; // "&Pending Results": only studies without an interpretation
    QString modality;         // the station modality; empty lists every modality
    int useHospPat = 0;       // 1: names from the hospital patient master, else from pacs.tblPatient
};

// The list holds the newest studies that match, by row number, up to this many.
constexpr int kStudyListLimit = 500;

// The listed studies; `more` when more studies match than the list holds.
struct StudyListResult : platform::SqlResult {
    bool more = false;
};

// The study list: columns TransID, TransNo, Modality, RegNum, HospNum, LastName, FirstName, MiddleName,
// BDate (the birth date), SEX, ExamName, TransDate, FileNo, one row per study of the newest kStudyListLimit that
// match, ordered by patient name and
// then by accession number (own patients, as text, descending) or by row number (hospital patients, descending).
// The prefix ignores letter case on both kinds of database.
StudyListResult queryStudyList(platform::Database& db, const StudyListFilter& filter);
