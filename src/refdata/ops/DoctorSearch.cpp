/*
 * Lists the active doctors (Status 'A') of build_file.tbcoDoctor, optionally only the
 * radiologists, as rows of display name and doctor code; spRADIOLOGY_SearchDoctors only maps a
 * scope text onto activeDoctors.
 */
#include "refdata/ops/DoctorSearch.h"

#include "core/ops/StudyLookups.h"
#include "platform/Database.h"

namespace doctorsearch {

RefRows activeDoctors(platform::Database& db, const QString& lastNamePrefix, bool radiologistsOnly)
{
    QString sql = QStringLiteral("SELECT DoctorID, LastName, FirstName, MiddleName FROM build_file.tbcoDoctor "
                                 "WHERE Status = 'A'");
    QVariantList values;
    if (radiologistsOnly)
        sql += QStringLiteral(" AND Radiologist = 'Y'");
    // An empty prefix adds no LIKE condition, so no value is bound.
    if (!lastNamePrefix.isEmpty()) {
        const platform::SqlCondition match = db.caseBlindLike(QStringLiteral("LastName"), lastNamePrefix + '%');
        sql += QStringLiteral(" AND ") + match.sql;
        values += match.values;
    }
    sql += QStringLiteral(" ORDER BY LastName, FirstName, MiddleName, DoctorID");
    const platform::SqlResult r = db.query(sql, values);
    RefRows result {r.error};
    for (int i = 0; i < r.rows.size(); ++i)
        result.rows << QStringList {
            lookups::displayName(r.text(i, "LastName"), r.text(i, "FirstName"), r.text(i, "MiddleName")),
            r.text(i, "DoctorID")};
    return result;
}

RefRows spRADIOLOGY_SearchDoctors(platform::Database& db, const QString& scope, const QString& lastNamePrefix)
{
    // Only the exact text "0" searches every doctor; "", "1" or any other scope limits the search
    // to radiologists.
    return activeDoctors(db, lastNamePrefix, scope != QLatin1String("0"));
}

}
