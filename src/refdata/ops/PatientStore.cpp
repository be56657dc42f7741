/*
 * Keeps the workstation's patient register in pacs.tblPatient: it finds the next numeric id,
 * checks whether an id is taken or has studies, and loads, inserts, updates and deletes rows. Ids
 * are trimmed before every query, so a typed " 12 " finds and stores "12". add checks that the id
 * is free before it inserts, and checks again after a failed insert, so a collision with another
 * station is reported as Duplicate rather than as a database error.
 */
#include "refdata/ops/PatientStore.h"

#include "platform/Database.h"
#include "platform/DateText.h"

namespace patientstore {

namespace {

// An empty text is not a number, so nextPatientId passes over blank ids.
bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Whole numbers of any length compared as numbers: more digits is larger, then digit by digit.
bool numberBelow(const QString& a, const QString& b)
{
    // Both texts must come without leading zeros: "10" is above "9" by size, and "12" is below
    // "21" by the compare of equal lengths.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

QString withoutLeadingZeros(const QString& digits)
{
    // The i + 1 bound keeps the last digit, so "000" becomes "0" and "007" becomes "7".
    int i = 0;
    while (i + 1 < digits.size() && digits[i] == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

QString plusOne(QString digits)
{
    // Adds one from the right and turns trailing 9s into 0s, so "199" gives "200"; all 9s, as in
    // "99", fall through the loop and get a leading 1, giving "100".
    for (int i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

// A date column's value: NULL for no date.
QVariant dateValue(const QDate& date)
{
    // An invalid date is bound as a NULL of date type, so the column stays empty.
    return date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate));
}

Found anyRow(platform::Database& db, const QString& sql, const QString& patientId)
{
    const platform::SqlResult r = db.query(sql, {patientId.trimmed()});
    // found is true only when the query succeeded and returned a row; when the query fails, error
    // carries the message.
    return {r.ok() && !r.empty(), r.error};
}

}

NextId nextPatientId(platform::Database& db)
{
    const platform::SqlResult r = db.query(QStringLiteral("SELECT patient_id FROM pacs.tblPatient"));
    if (!r.ok())
        return {{}, r.error};
    // Starting at "0" gives "1" for an empty register or one without numeric ids; ids "9", "010"
    // and "A7" give a largest of "10" and a next id of "11".
    QString largest = QStringLiteral("0");
    for (int i = 0; i < r.rows.size(); ++i) {
        const QString id = r.text(i, QStringLiteral("patient_id")).trimmed();
        if (allDigits(id) && numberBelow(largest, withoutLeadingZeros(id)))
            largest = withoutLeadingZeros(id);
    }
    const QString next = plusOne(largest);
    // With kLongestId at 10, a largest id of "9999999999" gives the 11-digit "10000000000", which
    // is refused.
    if (next.size() > kLongestId)
        return {{},
            QStringLiteral("No patient id is left: the next number, %1, is longer than %2 digits.")
                .arg(next)
                .arg(kLongestId)};
    return {next, {}};
}

Found exists(platform::Database& db, const QString& patientId)
{
    return anyRow(db, QStringLiteral("SELECT patient_id FROM pacs.tblPatient WHERE patient_id = ?"), patientId);
}

Found hasStudies(platform::Database& db, const QString& patientId)
{
    return anyRow(
        db, QStringLiteral("SELECT trans_no FROM pacs.tblTransaction WHERE patient_id = ? LIMIT 1"), patientId);
}

Loaded load(platform::Database& db, const QString& patientId)
{
    const platform::SqlResult r = db.query(QStringLiteral("SELECT name_first, name_last, name_middle, date_birth, "
                                                          "sex_type FROM pacs.tblPatient WHERE patient_id = ?"),
        {patientId.trimmed()});
    Loaded loaded;
    loaded.error = r.error;
    // A failed query and a missing row both leave found false; only error tells them apart.
    if (!r.ok() || r.empty())
        return loaded;
    loaded.found = true;
    loaded.patient = {patientId.trimmed(), r.text(0, QStringLiteral("name_last")),
        r.text(0, QStringLiteral("name_first")), r.text(0, QStringLiteral("name_middle")),
        datetext::fromValue(r.value(0, QStringLiteral("date_birth"))), r.text(0, QStringLiteral("sex_type"))};
    return loaded;
}

Added add(platform::Database& db, const Patient& patient, const QString& userId)
{
    using Outcome = Added::Outcome;
    const Found taken = exists(db, patient.patientId);
    if (!taken.error.isEmpty())
        return {Outcome::Failed, taken.error};
    if (taken.found)
        return {Outcome::Duplicate, {}};
    const platform::SqlResult r = db.exec(
        QStringLiteral("INSERT INTO pacs.tblPatient (patient_id, name_first, name_middle, name_last, date_birth, "
                       "sex_type, by_created) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {patient.patientId.trimmed(), patient.first, patient.middle, patient.last, dateValue(patient.birth),
            patient.sex, userId});
    // An empty Added means outcome Added with no error.
    if (r.ok())
        return {};
    // Another station may have taken the id between the check and the insert.
    if (exists(db, patient.patientId).found)
        return {Outcome::Duplicate, {}};
    // When the recheck finds no row either, the insert's own error is returned as Failed.
    return {Outcome::Failed, r.error};
}

QString update(platform::Database& db, const Patient& patient, const QString& userId, const QDate& today)
{
    // Every editable column is overwritten from the given Patient, matched by the trimmed id, so a
    // field left empty clears the stored value.
    return db
        .exec(QStringLiteral("UPDATE pacs.tblPatient SET name_first = ?, name_middle = ?, name_last = ?, "
                             "date_birth = ?, sex_type = ?, by_updated = ?, date_updated = ? WHERE patient_id = ?"),
            {patient.first, patient.middle, patient.last, dateValue(patient.birth), patient.sex, userId, today,
                patient.patientId.trimmed()})
        .error;
}

QString remove(platform::Database& db, const QString& patientId)
{
    return db.exec(QStringLiteral("DELETE FROM pacs.tblPatient WHERE patient_id = ?"), {patientId.trimmed()}).error;
}

}
