/*
 * Lists, adds, renames and removes exams of pacs.tblExam, and every call is limited to one
 * modality_code, so the same exam_id can exist under several modalities. Each write checks its
 * input first and returns a message before it touches the table. rename reports a missing row
 * through the affected count.
 */
#include "refdata/ops/ExamCatalogue.h"

#include "platform/Database.h"

namespace examcatalogue {

namespace {

QString checkName(const QString& name)
{
    // The blank check comes first, so a name of only spaces gets the required message rather than
    // a length message.
    if (name.trimmed().isEmpty())
        return QStringLiteral("Exam Name is required!");
    return refrows::tooLong(QStringLiteral("Exam Name"), name, kNameLength);
}

// Returns false both when the row is absent and when the query fails; the caller has to read error
// to tell the two apart.
bool exists(platform::Database& db, const QString& modality, const QString& examId, QString* error)
{
    const platform::SqlResult r =
        db.query(QStringLiteral("SELECT exam_id FROM pacs.tblExam WHERE exam_id = ? AND modality_code = ? LIMIT 1"),
            {examId, modality});
    *error = r.error;
    return r.ok() && !r.empty();
}

}

RefRows list(platform::Database& db, const QString& modality, const QString& namePrefix)
{
    QString sql = QStringLiteral("SELECT exam_id, exam_name, modality_code FROM pacs.tblExam WHERE modality_code = ?");
    QVariantList values {modality};
    if (!namePrefix.isEmpty()) {
        const platform::SqlCondition match = db.caseBlindLike(QStringLiteral("exam_name"), namePrefix + '%');
        sql += QStringLiteral(" AND ") + match.sql;
        values += match.values;
    }
    const platform::SqlResult r = db.query(sql + QStringLiteral(" ORDER BY exam_name"), values);
    RefRows result {r.error};
    for (int i = 0; i < r.rows.size(); ++i)
        result.rows << QStringList {r.text(i, "exam_id"), r.text(i, "exam_name"), r.text(i, "modality_code")};
    return result;
}

QString add(platform::Database& db, const QString& modality, const QString& examId, const QString& name)
{
    if (examId.trimmed().isEmpty())
        return QStringLiteral("Exam ID is required!");
    if (QString e = refrows::tooLong(QStringLiteral("Exam ID"), examId, kIdLength); !e.isEmpty())
        return e;
    if (QString e = checkName(name); !e.isEmpty())
        return e;
    QString error;
    // The duplicate check can come before the error check, because exists is true only after a
    // successful query.
    if (exists(db, modality, examId, &error))
        return QStringLiteral("Exam ID \"%1\" is already in the %2 exams. Nothing was written.").arg(examId, modality);
    if (!error.isEmpty())
        return error;
    return db
        .exec(QStringLiteral("INSERT INTO pacs.tblExam (exam_id, exam_name, modality_code) VALUES (?, ?, ?)"),
            {examId, name, modality})
        .error;
}

QString rename(platform::Database& db, const QString& modality, const QString& examId, const QString& name)
{
    if (QString e = checkName(name); !e.isEmpty())
        return e;
    const platform::SqlResult r =
        db.exec(QStringLiteral("UPDATE pacs.tblExam SET exam_name = ? WHERE exam_id = ? AND modality_code = ?"),
            {name, examId, modality});
    if (!r.ok())
        return r.error;
    // affected 0 means no row has that code under this modality, so nothing was changed.
    if (r.affected == 0)
        return QStringLiteral("Exam ID \"%1\" is not in the %2 exams. Nothing was changed.").arg(examId, modality);
    return {};
}

QString remove(platform::Database& db, const QString& modality, const QString& examId)
{
    // Only the row under this modality is deleted; no affected count is checked, so only the
    // database's error text is returned.
    return db
        .exec(QStringLiteral("DELETE FROM pacs.tblExam WHERE exam_id = ? AND modality_code = ?"), {examId, modality})
        .error;
}

}
