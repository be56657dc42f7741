/*
 * Runs the patient picker's search against one of three sources. Each source has its own SELECT
 * whose first seven columns carry the aliases c0 to c6, so one loop turns the rows of every source
 * into the same seven texts. The typed text is escaped first, with ! as the escape character, so
 * each of its characters matches literally inside the LIKE pattern.
 */
#include "refdata/ops/PatientSearch.h"

#include "platform/Database.h"
#include "platform/DateText.h"

namespace patientsearch {

namespace {

const QChar kEscape = QLatin1Char('!');

// The typed text matched literally: LIKE's wildcards and the escape character itself are escaped.
QString literal(const QString& text)
{
    QString out;
    // Each %, _ or ! gets a ! placed before it, so "50%_off!" becomes "50!%!_off!!".
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == kEscape)
            out += kEscape;
        out += c;
    }
    return out;
}

}

Result search(platform::Database& db, Source source, const QString& text)
{
    // Names match without regard to letter case, for every letter, on both kinds of database.
    const QString typed = literal(text);
    QString sql;
    platform::SqlCondition match;
    switch (source) {
    case Source::Local:
        // The local register has no separate hospital number, so patient_id fills both c0 and c1.
        sql = QStringLiteral("SELECT patient_id AS c0, patient_id AS c1, name_last AS c2, name_first AS c3, "
                             "name_middle AS c4, date_birth AS c5, sex_type AS c6 FROM pacs.tblPatient %1 "
                             "ORDER BY name_last");
        // An empty text drops the WHERE clause, so every row of the register is listed.
        if (text.isEmpty()) {
            sql = sql.arg(QString());
        } else {
            match = db.caseBlindLike(QStringLiteral("name_last"), typed + QLatin1Char('%'), kEscape);
            sql = sql.arg(QStringLiteral("WHERE ") + match.sql);
        }
        break;
    case Source::InPatients:
        // In-patients match the text anywhere in the last name, and only rows whose DcrDate is
        // NULL are listed; out-patients below need BillingDate NULL instead.
        match = db.caseBlindLike(QStringLiteral("m.LastName"), QLatin1Char('%') + typed + QLatin1Char('%'), kEscape);
        sql = QStringLiteral("SELECT m.HospNum AS c0, m.IdNum AS c1, m.LastName AS c2, m.FirstName AS c3, "
                             "m.MiddleName AS c4, m.BirthDate AS c5, m.sex AS c6, p.AdmDate, p.RoomID "
                             "FROM patient_data.tbPatient p JOIN patient_data.tbMaster m ON m.HospNum = p.HospNum "
                             "WHERE p.DcrDate IS NULL AND %1 ORDER BY m.LastName")
                  .arg(match.sql);
        break;
    case Source::OutPatients:
        match = db.caseBlindLike(QStringLiteral("m.LastName"), typed + QLatin1Char('%'), kEscape);
        sql = QStringLiteral("SELECT m.HospNum AS c0, m.IdNum AS c1, m.LastName AS c2, m.FirstName AS c3, "
                             "m.MiddleName AS c4, m.BirthDate AS c5, m.sex AS c6, o.AdmDate "
                             "FROM patient_data.tbOutPatient o JOIN patient_data.tbMaster m ON m.HospNum = o.HospNum "
                             "WHERE o.BillingDate IS NULL AND %1 ORDER BY m.LastName")
                  .arg(match.sql);
        break;
    }

    // match.values is empty for the unfiltered local query, so nothing is bound then.
    const platform::SqlResult r = db.query(sql, match.values);
    Result result;
    if (!r.ok()) {
        result.error = r.error;
        return result;
    }
    for (int i = 0; i < r.rows.size(); ++i) {
        QStringList row;
        // Column c5, the birth date, is read as a value and formatted by datetext::text; the other
        // six columns are read as text.
        for (int c = 0; c < 7; ++c) {
            const QString column = QStringLiteral("c%1").arg(c);
            row << (c == 5 ? datetext::text(r.value(i, column)) : r.text(i, column));
        }
        result.rows << row;
    }
    return result;
}

}
