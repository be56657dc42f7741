/*
 * Fills the reference tables with sample exams, doctors, technologists and patients inside one
 * database transaction. Each row goes through Loader::addIfMissing, which runs a lookup first and
 * inserts only when it finds nothing, so existing rows stay unchanged. The first failing query
 * stops every later insert. The transaction is then rolled back and the error returned with the
 * rollback's note. Only a successful commit reports the number of rows inserted.
 */
#include "app/SampleData.h"

#include <QDate>
#include <QDateTime>

using platform::Database;
using platform::SqlResult;

namespace {

// Code and names of one staff member; the code is the key of the doctor and technologist tables.
struct Person {
    const char* code;
    const char* last;
    const char* first;
    const char* middle;
};

// Pairs of exam code and name, all stored under modality US.
const char* const kExams[][2] = {
    {"US001", "ABDOMEN, WHOLE"},
    {"US002", "ABDOMEN, UPPER"},
    {"US003", "PELVIS"},
    {"US004", "KIDNEYS AND URINARY BLADDER"},
    {"US005", "THYROID"},
    {"US006", "BREAST, BOTH"},
    {"US007", "OBSTETRIC, FIRST TRIMESTER"},
    {"US008", "SCROTUM"},
};

const Person kReferringDoctors[] = {
    {"101", "AVELLANA", "MARCO", "R"},
    {"102", "BRENNAN", "CLAIRE", "M"},
    {"103", "CASTELLO", "ROSA", "T"},
};

const Person kRadiologists[] = {
    {"201", "DALMAR", "HELENA", "S"},
    {"202", "EKWUEME", "TOBIAS", "A"},
};

const Person kTechnologists[] = {
    {"301", "FALK", "INGRID", "L"},
    {"302", "GUERRERO", "NOEL", "P"},
};

// A patient's key in the station register (id) and in the hospital master (hospNum); the patient
// is written to both.
struct SamplePatient {
    const char* id;
    const char* hospNum;
    const char* last;
    const char* first;
    const char* middle;
    QDate birth;
    const char* sex;
};

const SamplePatient kPatients[] = {
    {"1", "H000001", "HALVORSEN", "ASTRID", "M", QDate(1984, 5, 17), "F"},
    {"2", "H000002", "IBARRA", "MATEO", "J", QDate(1971, 11, 2), "M"},
    {"3", "H000003", "JANSSEN", "LIEKE", "C", QDate(1996, 2, 29), "F"},
};

class Loader {
public:
    explicit Loader(Database& db) : m_db(db) {}

    // Inserts the row unless `exists` (a query with `key` values) finds one.
    void addIfMissing(const QString& exists, const QVariantList& key, const QString& insert,
                      const QVariantList& values)
    {
        // After the first error every later call does nothing, so the caller can roll back once at
        // the end.
        if (!error.isEmpty())
            return;
        const SqlResult found = m_db.query(exists, key);
        if (!found.ok()) {
            error = found.error;
            return;
        }
        // A found row means the data is already there, so loading a second time inserts nothing
        // and added stays 0.
        if (!found.empty())
            return;
        const SqlResult r = m_db.exec(insert, values);
        if (!r.ok())
            error = r.error;
        else
            ++added;
    }

    // Empty until a query or insert fails, then it holds that first error.
    QString error;
    // Counts only rows actually inserted, not rows that were already present.
    int added = 0;

private:
    Database& m_db;
};

// Doctors are saved active with status 'A'; radiologist is 'Y' or 'N'.
void addDoctor(Loader& l, const Person& p, const char* radiologist)
{
    l.addIfMissing("SELECT DoctorID FROM build_file.tbcoDoctor WHERE DoctorID = ?", {p.code},
                   "INSERT INTO build_file.tbcoDoctor (DoctorID, LastName, FirstName, MiddleName, Status, "
                   "Radiologist) VALUES (?, ?, ?, ?, 'A', ?)",
                   {p.code, p.last, p.first, p.middle, radiologist});
}

}

SampleDataResult loadSampleData(Database& db)
{
    SampleDataResult result;
    // begin() reports failure as a non-empty message, and nothing is loaded then.
    result.error = db.begin();
    if (!result.error.isEmpty())
        return result;

    Loader l(db);
    for (const auto& exam : kExams)
        l.addIfMissing("SELECT exam_id FROM pacs.tblExam WHERE exam_id = ? AND modality_code = 'US'", {exam[0]},
                       "INSERT INTO pacs.tblExam (exam_id, exam_name, modality_code) VALUES (?, ?, 'US')",
                       {exam[0], exam[1]});
    for (const Person& p : kReferringDoctors)
        addDoctor(l, p, "N");
    for (const Person& p : kRadiologists) {
        addDoctor(l, p, "Y");
        // The coded-interpretation library names its radiologists from the station's own doctor table.
        l.addIfMissing("SELECT doctor_id FROM pacs.tblDoctor WHERE doctor_id = ?", {QString(p.code).toInt()},
                       "INSERT INTO pacs.tblDoctor (doctor_id, name_last, name_first, name_middle, radiologist) "
                       "VALUES (?, ?, ?, ?, 'Y')",
                       {QString(p.code).toInt(), p.last, p.first, p.middle});
    }
    for (const Person& p : kTechnologists)
        l.addIfMissing("SELECT technologist_id FROM pacs.tblTechnologist WHERE technologist_id = ?", {p.code},
                       "INSERT INTO pacs.tblTechnologist (technologist_id, name_last, name_first, name_middle) "
                       "VALUES (?, ?, ?, ?)",
                       {p.code, p.last, p.first, p.middle});

    // Yesterday at 09:30, worked out once so every stay and visit below gets the same admission
    // time.
    const QDateTime admitted = QDateTime(QDate::currentDate().addDays(-1), QTime(9, 30));
    for (const SamplePatient& p : kPatients) {
        l.addIfMissing("SELECT patient_id FROM pacs.tblPatient WHERE patient_id = ?", {p.id},
                       "INSERT INTO pacs.tblPatient (patient_id, name_last, name_first, name_middle, date_birth, "
                       "sex_type) VALUES (?, ?, ?, ?, ?, ?)",
                       {p.id, p.last, p.first, p.middle, p.birth, p.sex});
        l.addIfMissing("SELECT HospNum FROM patient_data.tbMaster WHERE HospNum = ?", {p.hospNum},
                       "INSERT INTO patient_data.tbMaster (HospNum, IdNum, LastName, FirstName, MiddleName, "
                       "BirthDate, sex) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       {p.hospNum, p.id, p.last, p.first, p.middle, p.birth, p.sex});
    }
    // The first patient is admitted, the others have an open out-patient visit.
    l.addIfMissing("SELECT HospNum FROM patient_data.tbPatient WHERE HospNum = ? AND DcrDate IS NULL",
                   {kPatients[0].hospNum},
                   "INSERT INTO patient_data.tbPatient (HospNum, AdmDate, RoomID) VALUES (?, ?, ?)",
                   {kPatients[0].hospNum, admitted, "W2-14"});
    // Only an open visit, with BillingDate still NULL, counts as existing, so a patient whose
    // visits are all billed gets a new one.
    for (const SamplePatient& p : {kPatients[1], kPatients[2]})
        l.addIfMissing("SELECT HospNum FROM patient_data.tbOutPatient WHERE HospNum = ? AND BillingDate IS NULL",
                       {p.hospNum}, "INSERT INTO patient_data.tbOutPatient (HospNum, AdmDate) VALUES (?, ?)",
                       {p.hospNum, admitted});

    // A failure rolls back every insert, leaving the tables as they were before.
    if (!l.error.isEmpty()) {
        const QString note = db.rollback();
        result.error = platform::withNote(l.error, note);
        return result;
    }
    result.error = db.commit();
    // A failed commit reports 0 added, even though inserts ran.
    result.added = result.error.isEmpty() ? l.added : 0;
    return result;
}
