/*
 * Writes a study's interpretation columns with one UPDATE keyed by accession number, and returns
 * either the database's error or whether a row matched.
 */
#include "core/ops/InterpretationStore.h"

#include "platform/Database.h"

namespace interpretation {

Written save(platform::Database& db, const QString& transNo, const QString& text, const QString& radiologistId,
    const QString& userId, const QDate& date)
{
    const platform::SqlResult r = db.exec(
        QStringLiteral("UPDATE pacs.tblTransaction SET interpretation = ?, radiologist_id = ?, by_interpret = ?, "
                       "date_interpret = ? WHERE trans_no = ?"),
        {text, radiologistId, userId, date, transNo});
    if (!r.ok())
        return {r.error};
    // Zero affected rows is not an error; found just stays false.
    return {{}, r.affected > 0};
}

}
