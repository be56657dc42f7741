#include "core/ops/StudyListQuery.h"

using platform::DbConfig;

namespace {

struct Source {
    QString join;
    QString last, first, middle, birth, sex;
    QString tieBreak;
};

Source sourceOf(int useHospPat)
{
    if (useHospPat == 1)
        return {"JOIN patient_data.tbMaster p ON p.HospNum = t.hospnum", "p.LastName", "p.FirstName", "p.MiddleName",
            "p.BirthDate", "p.sex", "TransID DESC"};
    return {"LEFT JOIN pacs.tblPatient p ON p.patient_id = t.patient_id", "p.name_last", "p.name_first",
        "p.name_middle", "p.date_birth", "p.sex_type", "TransNo DESC"};
}

// A case-blind prefix match that an index serves: SQLite's LIKE ignores case and uses a NOCASE index; on
// PostgreSQL the lower-cased column is indexed with text_pattern_ops, and no escape character applies, so a
// typed backslash is an ordinary character as on SQLite.
QString prefixMatch(DbConfig::Kind kind, const QString& column)
{
    if (kind == DbConfig::Kind::Postgres)
        return QStringLiteral("lower(%1) LIKE ? ESCAPE ''").arg(column);
    return column + QStringLiteral(" LIKE ?");
}

}

platform::SqlResult queryStudyList(platform::Database& db, const StudyListFilter& filter)
{
    const DbConfig::Kind kind = db.kind();
    const Source s = sourceOf(filter.useHospPat);

    // An exam code may stand in the catalogue under several modalities: the study's own modality names it, so
    // each study is listed once.
    const QString select = QStringLiteral(
        "SELECT t.trans_id AS TransID, t.trans_no AS TransNo, t.RevenueID AS Modality, t.patient_id AS RegNum, "
        "t.hospnum AS HospNum, %1 AS LastName, %2 AS FirstName, %3 AS MiddleName, %4 AS BDate, %5 AS SEX, "
        "COALESCE((SELECT MIN(e.exam_name) FROM pacs.tblExam e "
        "WHERE e.exam_id = t.exam_id AND e.modality_code = t.RevenueID), "
        "(SELECT MIN(e.exam_name) FROM pacs.tblExam e WHERE e.exam_id = t.exam_id)) AS ExamName, "
        "t.date_trans AS TransDate, t.file_no AS FileNo "
        "FROM pacs.tblTransaction t ")
                               .arg(s.last, s.first, s.middle, s.birth, s.sex);

    QStringList conditions;
    QVariantList values;
    if (!filter.modality.isEmpty()) {
        conditions << QStringLiteral("t.RevenueID = ?");
        values << filter.modality;
    }
    if (filter.examDate) {
        conditions << QStringLiteral("t.date_trans = ?");
        values << filter.date;
    }
    if (filter.pendingOnly)
        conditions << QStringLiteral("t.interpretation IS NULL");

    const QString order = QStringLiteral(" ORDER BY LastName NULLS FIRST, FirstName NULLS FIRST, "
                                         "MiddleName NULLS FIRST, ")
        + s.tieBreak;
    auto where = [](const QStringList& c) {
        return c.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.join(QStringLiteral(" AND "));
    };

    const QString prefix = filter.lastName.trimmed();
    if (prefix.isEmpty())
        return db.query(select + s.join + where(conditions) + order, values);

    // Name or accession number: two indexed branches joined, rather than one condition over both tables that
    // only a full scan could answer.
    const QString pattern = (kind == DbConfig::Kind::Postgres ? prefix.toLower() : prefix) + '%';
    const QString innerJoin = QString(s.join).replace(QStringLiteral("LEFT JOIN"), QStringLiteral("JOIN"));
    const QString byName = select + innerJoin + where(QStringList(conditions) << prefixMatch(kind, s.last));
    const QString byNumber = select + s.join + where(QStringList(conditions) << prefixMatch(kind, "t.trans_no"));
    return db.query(
        byName + QStringLiteral(" UNION ") + byNumber + order, QVariantList(values) << pattern << values << pattern);
}
