#include "core/ops/StudyListQuery.h"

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

}

StudyListResult queryStudyList(platform::Database& db, const StudyListFilter& filter)
{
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
        return {db.query(select + s.join + where(conditions) + order, values)};

    // Name or accession number: two indexed branches joined, rather than one condition over both tables that
    // only a full scan could answer. Typed "%" and "_" are the pattern's wildcards.
    const QString pattern = prefix + '%';
    const platform::SqlCondition name = db.caseBlindLike(s.last, pattern);
    const platform::SqlCondition number = db.caseBlindLike(QStringLiteral("t.trans_no"), pattern);
    const QString innerJoin = QString(s.join).replace(QStringLiteral("LEFT JOIN"), QStringLiteral("JOIN"));
    const QString byName = select + innerJoin + where(QStringList(conditions) << name.sql);
    const QString byNumber = select + s.join + where(QStringList(conditions) << number.sql);
    return {db.query(byName + QStringLiteral(" UNION ") + byNumber + order,
        QVariantList(values) << name.values << values << number.values)};
}
