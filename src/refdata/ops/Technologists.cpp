/*
 * Lists, adds and renames rows of pacs.tblTechnologist, returning either rows or a message where
 * an empty message means success. Both writers run checkNames first, which requires a non-blank
 * last name and limits each of the three names to kNameLength. add also requires the ID, checks
 * its length and looks it up before inserting. rename instead uses the update's affected-row count
 * to catch an unknown ID.
 */
#include "refdata/ops/Technologists.h"

#include "platform/Database.h"

namespace technologists {

namespace {

QString checkNames(const Technologist& t)
{
    // Blank means empty after trimming, so a last name of only spaces is refused, yet the
    // untrimmed text is what gets stored.
    if (t.last.trimmed().isEmpty())
        return QStringLiteral("Last Name is required!");
    const std::pair<const char*, QString> names[] = {
        {"Last Name", t.last}, {"First Name", t.first}, {"Middle Name", t.middle}};
    // Checked in the listed order, so only the first over-long name is reported.
    for (const auto& [field, value] : names)
        if (QString e = refrows::tooLong(QString::fromLatin1(field), value, kNameLength); !e.isEmpty())
            return e;
    return {};
}

}

RefRows list(platform::Database& db, const QString& lastNamePrefix)
{
    QString sql =
        QStringLiteral("SELECT technologist_id, name_last, name_first, name_middle FROM pacs.tblTechnologist");
    QVariantList values;
    // An empty prefix adds no WHERE clause and lists everyone. Otherwise the condition's SQL and
    // its bound values come from the database together, so the placeholders and values match.
    if (!lastNamePrefix.isEmpty()) {
        const platform::SqlCondition match = db.caseBlindLike(QStringLiteral("name_last"), lastNamePrefix + '%');
        sql += QStringLiteral(" WHERE ") + match.sql;
        values = match.values;
    }
    const platform::SqlResult r = db.query(sql + QStringLiteral(" ORDER BY name_last, name_first"), values);
    // The query's error, if any, is copied in, and the rows are built from whatever r.rows holds.
    RefRows result {r.error};
    for (int i = 0; i < r.rows.size(); ++i)
        result.rows << QStringList {
            r.text(i, "technologist_id"), r.text(i, "name_last"), r.text(i, "name_first"), r.text(i, "name_middle")};
    return result;
}

QString add(platform::Database& db, const Technologist& t)
{
    if (t.id.trimmed().isEmpty())
        return QStringLiteral("ID is required!");
    if (QString e = refrows::tooLong(QStringLiteral("ID"), t.id, kIdLength); !e.isEmpty())
        return e;
    if (QString e = checkNames(t); !e.isEmpty())
        return e;
    // A failed lookup returns its error instead of being read as an unused ID.
    const platform::SqlResult found =
        db.query(QStringLiteral("SELECT technologist_id FROM pacs.tblTechnologist WHERE technologist_id = ?"), {t.id});
    if (!found.ok())
        return found.error;
    if (!found.empty())
        return QStringLiteral("ID \"%1\" is already a technologist's. Nothing was written.").arg(t.id);
    return db
        .exec(QStringLiteral("INSERT INTO pacs.tblTechnologist (technologist_id, name_last, name_first, "
                             "name_middle) VALUES (?, ?, ?, ?)"),
            {t.id, t.last, t.first, t.middle})
        .error;
}

QString rename(platform::Database& db, const Technologist& t)
{
    if (QString e = checkNames(t); !e.isEmpty())
        return e;
    const platform::SqlResult r = db.exec(QStringLiteral("UPDATE pacs.tblTechnologist SET name_last = ?, "
                                                         "name_first = ?, name_middle = ? WHERE technologist_id = ?"),
        {t.last, t.first, t.middle, t.id});
    if (!r.ok())
        return r.error;
    // An update that matches no row is not an SQL error, so a zero count is how an unknown ID is
    // told apart from success.
    if (r.affected == 0)
        return QStringLiteral("No technologist has the ID \"%1\". Nothing was changed.").arg(t.id);
    return {};
}

}
