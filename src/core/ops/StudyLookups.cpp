/*
 * Turns codes typed in the study editor into names, each with one parameterised query against the
 * doctor, technologist, exam, patient or user table. Every lookup returns the database's error on
 * failure and found false when no row matches. Otherwise it returns values from the first row.
 * Doctor, technologist and user-doctor names go through displayName, so they share the "LAST,
 * FIRST MIDDLE" form.
 */
#include "core/ops/StudyLookups.h"

#include "platform/Database.h"
#include "platform/DateText.h"

#include <QStringList>

namespace lookups {

namespace {

// Shared by doctor and technologist. The column names are passed in because the two tables name
// them differently; only the first row is read if several match.
Name personName(platform::Database& db, const QString& sql, const QString& code, const QString& last,
    const QString& first, const QString& middle)
{
    const platform::SqlResult r = db.query(sql, {code});
    if (!r.ok())
        return {r.error};
    if (r.empty())
        return {};
    return {{}, true, displayName(r.text(0, last), r.text(0, first), r.text(0, middle))};
}

}

QString displayName(const QString& last, const QString& first, const QString& middle)
{
    // Joining and then trimming drops the space when a part is blank: first "JANE" with middle " "
    // gives "JANE", and first "" with middle "Q" gives "Q".
    const QString given = QStringList {first.trimmed(), middle.trimmed()}.join(QLatin1Char(' ')).trimmed();
    const QString family = last.trimmed();
    // The comma appears only between two non-empty halves: "DOE" with nothing given yields "DOE",
    // and no last name yields just the given names.
    if (family.isEmpty() || given.isEmpty())
        return family + given;
    return family + QStringLiteral(", ") + given;
}

Name doctor(platform::Database& db, const QString& code)
{
    return personName(db,
        QStringLiteral("SELECT LastName, FirstName, MiddleName FROM build_file.tbcoDoctor "
                       "WHERE DoctorID = ?"),
        code, "LastName", "FirstName", "MiddleName");
}

Name technologist(platform::Database& db, const QString& code)
{
    return personName(db,
        QStringLiteral("SELECT name_last, name_first, name_middle FROM pacs.tblTechnologist "
                       "WHERE technologist_id = ?"),
        code, "name_last", "name_first", "name_middle");
}

Name exam(platform::Database& db, const QString& code)
{
    // LIMIT 1 because one exam code may stand in the catalogue under several modalities; whichever
    // row comes first names it.
    const platform::SqlResult r =
        db.query(QStringLiteral("SELECT exam_name FROM pacs.tblExam WHERE exam_id = ? LIMIT 1"), {code});
    if (!r.ok())
        return {r.error};
    if (r.empty())
        return {};
    return {{}, true, r.text(0, "exam_name")};
}

UserDoctor userDoctor(platform::Database& db, const QString& userId)
{
    const platform::SqlResult r =
        db.query(QStringLiteral("SELECT doctorid, lastname, firstname, middlename FROM build_file.tbcoDoctor "
                                "WHERE userid = ?"),
            {userId});
    if (!r.ok())
        return {r.error};
    // A user without a doctor record gives found false with an empty code, which is not an error.
    if (r.empty())
        return {};
    return {{}, true, r.text(0, "doctorid"),
        displayName(r.text(0, "lastname"), r.text(0, "firstname"), r.text(0, "middlename"))};
}

Patient patient(platform::Database& db, bool hospitalMaster, const QString& key)
{
    // The aliases give both registers the same column names, so the reading below serves either
    // one.
    const QString sql = hospitalMaster
        ? QStringLiteral("SELECT LastName AS last, FirstName AS first, MiddleName AS middle, sex AS sex, "
                         "BirthDate AS birth FROM patient_data.tbMaster WHERE HospNum = ?")
        : QStringLiteral("SELECT name_last AS last, name_first AS first, name_middle AS middle, sex_type AS sex, "
                         "date_birth AS birth FROM pacs.tblPatient WHERE patient_id = ?");
    const platform::SqlResult r = db.query(sql, {key});
    if (!r.ok())
        return {r.error};
    if (r.empty())
        return {};
    Patient p;
    p.found = true;
    p.first = r.text(0, "first").trimmed();
    p.middle = r.text(0, "middle").trimmed();
    p.last = r.text(0, "last").trimmed();
    p.sex = r.text(0, "sex").trimmed();
    // The birth column is handed to datetext::text as a value, not read as trimmed text like the
    // other fields.
    p.birthDate = datetext::text(r.value(0, "birth"));
    return p;
}

Name userFullName(platform::Database& db, const QString& employeeCode)
{
    const platform::SqlResult r =
        db.query(QStringLiteral("SELECT name_first, name_middle, name_last FROM pacs.tblUser WHERE employee_code = ?"),
            {employeeCode});
    if (!r.ok())
        return {r.error};
    if (r.empty())
        return {};
    // Blank parts are skipped so no double spaces appear: first "JANE", middle "" and last "DOE"
    // give "JANE DOE". A user whose parts are all blank is still found, with an empty name.
    QStringList parts;
    for (const char* column : {"name_first", "name_middle", "name_last"})
        if (const QString part = r.text(0, column).trimmed(); !part.isEmpty())
            parts << part;
    return {{}, true, parts.join(QLatin1Char(' '))};
}

}
