/*
 * Makes sure the patient, exam and referring doctor named by a worklist grid row exist before a
 * study starts, inserting the missing ones in one transaction. accept first refuses, before
 * touching the database, an accession number unusable as a file name and any value too long for
 * the editor's boxes. It then begins a transaction, looks up each row, checks the lengths of only
 * what will be inserted, and inserts. Every exit after begin goes through failed or refused, which
 * roll back and add the rollback's note to the message.
 */
#include "refdata/ops/WorklistAccept.h"

#include "core/ops/AccessionNumber.h"
#include "platform/Database.h"
#include "platform/DateText.h"

#include <QDate>
#include <QVariant>
#include <vector>

namespace worklist {

namespace {

using Outcome = Accepted::Outcome;

// One length check: the label used in the message, the text, and the most characters it may have.
struct Limit {
    const char* what;
    QString value;
    int length;
};

// The first value longer than its column (or the editor box it goes into), as a message; "" when all fit.
QString tooLong(const std::vector<Limit>& limits)
{
    // Stops at the first overflow in vector order. For example, a 21-character accession number
    // gives "Accession # "…" is longer than 20 characters."
    for (const Limit& l : limits)
        if (l.value.size() > l.length)
            return QStringLiteral("%1 \"%2\" is longer than %3 characters. Nothing was written.")
                .arg(QLatin1String(l.what), l.value)
                .arg(l.length);
    return {};
}

// The birth date as the column takes it: a date, NULL for an empty box, invalid for a text that is no date.
QVariant birthDate(const QString& text, bool* valid)
{
    *valid = true;
    const QString t = text.trimmed();
    // An empty or blank box gives a null QVariant typed as QDate, so the insert binds NULL and
    // valid stays true.
    if (t.isEmpty())
        return QVariant(QMetaType(QMetaType::QDate));
    // Tries the compact form first, e.g. 19800131, and only then hands the text to
    // datetext::parse.
    QDate date = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        date = datetext::parse(t);
    *valid = date.isValid();
    return date;
}

Accepted failed(platform::Database& db, const QString& error)
{
    // Rolls back first, so that the rollback's own note can be combined with the database error by
    // platform::withNote.
    const QString note = db.rollback();
    return {Outcome::Failed, platform::withNote(QStringLiteral("The worklist item could not be saved: ") + error, note)};
}

// Like failed, but the message is shown as given and the outcome is chosen by the caller, e.g.
// DifferentName.
Accepted refused(platform::Database& db, const QString& message, Outcome outcome = Outcome::Refused)
{
    const QString note = db.rollback();
    return {outcome, platform::withNote(message, note)};
}

}

Accepted accept(platform::Database& db, const QStringList& row, const VerifiedPatient& patient,
                const QString& userId)
{
    // QStringList::value gives an empty text for a missing index, so a short row yields empty
    // fields.
    const QString accessionNumber = row.value(ColAccession);
    const QString patientId = row.value(ColPatientId);
    const QString modality = row.value(ColModality);
    const QString procCode = row.value(ColProcCode);
    const QString procDesc = row.value(ColProcDesc);
    const Doctor doctor = splitDoctorName(row.value(ColDoctorName));

    // What the editor receives must fit its boxes and name the study's folder.
    if (!accession::usableAsFileName(accessionNumber))
        return {Outcome::Refused, accession::unusableMessage()};
    // Checked before begin, so these refusals need no rollback.
    const QString handOver = tooLong({{"Accession #", accessionNumber, 20},
                                      {"Patient ID", patient.patientId, 20},
                                      {"Last Name", patient.last, 50},
                                      {"First Name", patient.first, 50},
                                      {"Middle Name", patient.middle, 50},
                                      {"BirthDate", patient.birthDate, 50},
                                      {"Sex", patient.sex, 16},
                                      {"Proc Code", procCode, 20},
                                      {"Doctor ID", doctor.id, 20}});
    if (!handOver.isEmpty())
        return {Outcome::Refused, handOver};

    if (const QString error = db.begin(); !error.isEmpty())
        return {Outcome::Failed, QStringLiteral("The worklist item could not be saved: ") + error};

    bool insertPatient = false;
    // The lookup uses the row's patient ID but the insert uses the verified box's ID. An empty box
    // ID means nothing is inserted, even when the row's ID is unknown.
    if (!patientId.isEmpty()) {
        const platform::SqlResult found =
            db.query(QStringLiteral("SELECT name_last FROM pacs.tblPatient WHERE patient_id = ?"), {patientId});
        if (!found.ok())
            return failed(db, found.error);
        // A stored last name that is NULL counts as a match; only a non-null, different name
        // refuses with DifferentName.
        if (found.empty())
            insertPatient = !patient.patientId.isEmpty();
        else if (const QVariant stored = found.value(0, "name_last");
                 !stored.isNull() && stored.toString() != patient.last)
            return refused(db, kDifferentNameMessage, Outcome::DifferentName);
    }

    bool insertExam = false;
    if (!procCode.isEmpty()) {
        const platform::SqlResult found =
            db.query(QStringLiteral("SELECT exam_id FROM pacs.tblExam WHERE exam_id = ?"), {procCode});
        if (!found.ok())
            return failed(db, found.error);
        // Only a missing exam code leads to an insert; an existing exam row is left as it is.
        insertExam = found.empty();
    }

    bool insertDoctor = false;
    if (!doctor.id.isEmpty()) {
        const platform::SqlResult found =
            db.query(QStringLiteral("SELECT DoctorID FROM build_file.tbcoDoctor WHERE DoctorID = ?"), {doctor.id});
        if (!found.ok())
            return failed(db, found.error);
        insertDoctor = found.empty();
    }

    bool validBirthDate = true;
    const QVariant birth = birthDate(patient.birthDate, &validBirthDate);
    // An invalid birth date blocks only a patient insert; when no patient is inserted, the birth
    // box goes unused.
    if (insertPatient && !validBirthDate)
        return refused(db, QStringLiteral("BirthDate \"%1\" is not a date. Nothing was written.").arg(patient.birthDate));
    // Only values that will actually be inserted are length-checked, since existing exam and
    // doctor rows are not rewritten.
    std::vector<Limit> stored;
    if (insertExam)
        stored.insert(stored.end(), {{"Proc Desc", procDesc, 64}, {"Modality", modality, 16}});
    if (insertDoctor)
        stored.insert(stored.end(), {{"Doctor's last name", doctor.last, 50},
                                     {"Doctor's first name", doctor.first, 50},
                                     {"Doctor's middle name", doctor.middle, 50}});
    if (const QString message = tooLong(stored); !message.isEmpty())
        return refused(db, message);

    // The inserts run only after every check has passed. Any failure rolls back the inserts that
    // came before it.
    if (insertPatient) {
        const platform::SqlResult r = db.exec(
            QStringLiteral("INSERT INTO pacs.tblPatient (patient_id, name_first, name_middle, name_last, date_birth, "
                           "sex_type, by_created) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {patient.patientId, patient.first, patient.middle, patient.last, birth, patient.sex, userId});
        if (!r.ok())
            return failed(db, r.error);
    }
    if (insertExam) {
        const platform::SqlResult r =
            db.exec(QStringLiteral("INSERT INTO pacs.tblExam (exam_id, exam_name, modality_code) VALUES (?, ?, ?)"),
                    {procCode, procDesc, modality});
        if (!r.ok())
            return failed(db, r.error);
    }
    if (insertDoctor) {
        const platform::SqlResult r = db.exec(
            QStringLiteral("INSERT INTO build_file.tbcoDoctor (DoctorID, LastName, FirstName, MiddleName) "
                           "VALUES (?, ?, ?, ?)"),
            {doctor.id, doctor.last, doctor.first, doctor.middle});
        if (!r.ok())
            return failed(db, r.error);
    }
    // A failed commit still goes through failed, so rollback is called.
    if (const QString error = db.commit(); !error.isEmpty())
        return failed(db, error);
    // A default Accepted has the outcome Accepted and an empty message.
    return {};
}

}
