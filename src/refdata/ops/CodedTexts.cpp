/*
 * Reads and writes the coded interpretation texts, where each row of pacs.tblExamCode belongs to
 * an exam and may also belong to a doctor of pacs.tblDoctor. list builds one SELECT whose exam
 * table and extra conditions follow the filter, and binds each value in the same order as its
 * placeholder is appended. add checks the exam, the text and the radiologist code before it
 * inserts. radiologistNumber parses every typed radiologist code here, for the filter, for
 * doctorName and for add, so a code it rejects is rejected everywhere. Every write returns the
 * database's message, or "" when it succeeded.
 */
#include "refdata/ops/CodedTexts.h"

#include "core/ops/StudyLookups.h"
#include "platform/Database.h"

namespace codedtexts {

namespace {

// Joins the doctor's three name columns into one display name; list uses it for each LEFT JOIN row
// and doctorName for its single row.
QString radiologistName(const platform::SqlResult& r, int row)
{
    return lookups::displayName(r.text(row, "name_last"), r.text(row, "name_first"), r.text(row, "name_middle"));
}

}

RefRows list(platform::Database& db, const Filter& filter)
{
    // Only the station source reads pacs.tblExam, which has modality_code, so only it gets the
    // modality condition; the hospital exam table is filtered by name and radiologist only.
    const bool station = filter.source == ExamSource::Station;
    QString sql = QStringLiteral("SELECT c.examcode_id, c.exam_id, e.exam_name, d.name_last, d.name_first, "
                                 "d.name_middle, c.examcode FROM pacs.tblExamCode c JOIN %1 e ON e.exam_id = c.exam_id "
                                 "LEFT JOIN pacs.tblDoctor d ON d.doctor_id = c.radiologist_id WHERE 1 = 1")
                      .arg(station ? QStringLiteral("pacs.tblExam") : QStringLiteral("build_file.tbcoxrayExam"));
    QVariantList values;
    if (station) {
        sql += QStringLiteral(" AND e.modality_code = ?");
        values << filter.modality;
    }
    if (!filter.examNamePrefix.isEmpty()) {
        const platform::SqlCondition match =
            db.caseBlindLike(QStringLiteral("e.exam_name"), filter.examNamePrefix + '%');
        sql += QStringLiteral(" AND ") + match.sql;
        values += match.values;
    }
    // A code that parses to no number but is not empty, such as "0" or only blanks, still binds 0,
    // so only rows whose radiologist_id is 0 are kept; a code that is no number returns its
    // message with no rows.
    if (!filter.radiologistCode.isEmpty()) {
        QString error;
        const std::optional<int> number = radiologistNumber(filter.radiologistCode, &error);
        if (!error.isEmpty())
            return {error};
        sql += QStringLiteral(" AND c.radiologist_id = ?");
        values << (number ? QVariant(*number) : QVariant(0));
    }
    // The CASE puts the texts with no radiologist (d.doctor_id NULL) before those with one within
    // each exam name; examcode_id comes last so that ties keep a fixed order.
    sql += QStringLiteral(" ORDER BY e.exam_name, CASE WHEN d.doctor_id IS NULL THEN 0 ELSE 1 END, d.name_last, "
                          "d.name_first, d.name_middle, c.examcode_id");
    const platform::SqlResult r = db.query(sql, values);
    RefRows result {r.error};
    for (int i = 0; i < r.rows.size(); ++i)
        result.rows << QStringList {r.text(i, "examcode_id"), r.text(i, "exam_id"), r.text(i, "exam_name"),
            radiologistName(r, i), station ? r.text(i, "examcode") : QString()};
    return result;
}

Text find(platform::Database& db, qlonglong id)
{
    const platform::SqlResult r = db.query(
        QStringLiteral("SELECT exam_id, examcode, radiologist_id FROM pacs.tblExamCode WHERE examcode_id = ?"), {id});
    if (!r.ok())
        return {r.error};
    // No matching row gives a Text with found false and an empty error.
    if (r.empty())
        return {};
    return {{}, true, r.text(0, "exam_id"), r.text(0, "examcode"), r.text(0, "radiologist_id")};
}

std::optional<int> radiologistNumber(const QString& code, QString* error)
{
    const QString trimmed = code.trimmed();
    // Blank and 0 both mean no radiologist and are not errors; error is written only when toInt
    // fails, so " 12 " gives 12 and "12a" gives a message.
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int number = trimmed.toInt(&ok);
    if (!ok) {
        *error = QStringLiteral("Radiologist code \"%1\" is not a doctor number.").arg(trimmed);
        return std::nullopt;
    }
    if (number == 0)
        return std::nullopt;
    return number;
}

QString doctorName(platform::Database& db, const QString& code, bool radiologistsOnly)
{
    QString error;
    const std::optional<int> number = radiologistNumber(code, &error);
    // A blank code and a code that is no number both give "" here, because the parse error is
    // dropped.
    if (!number)
        return {};
    QString sql = QStringLiteral("SELECT name_last, name_first, name_middle FROM pacs.tblDoctor WHERE doctor_id = ?");
    if (radiologistsOnly)
        sql += QStringLiteral(" AND radiologist = 'Y'");
    const platform::SqlResult r = db.query(sql, {*number});
    return r.empty() ? QString() : radiologistName(r, 0);
}

QString add(platform::Database& db, const QString& examId, const QString& text, const QString& radiologistCode,
    const QString& user)
{
    const QString exam = examId.trimmed();
    if (exam.isEmpty())
        return QStringLiteral("Exam ID is required!");
    // The length is checked on the trimmed exam id, which is also the value stored.
    if (QString e = refrows::tooLong(QStringLiteral("Exam ID"), exam, kExamIdLength); !e.isEmpty())
        return e;
    if (text.trimmed().isEmpty())
        return QStringLiteral("Exam Code is required!");
    QString error;
    const std::optional<int> radiologist = radiologistNumber(radiologistCode, &error);
    if (!error.isEmpty())
        return error + QStringLiteral(" Nothing was written.");
    // Passing false checks the code against every doctor, not only against those marked as
    // radiologists.
    if (radiologist && doctorName(db, radiologistCode, false).isEmpty())
        return QStringLiteral("No doctor has the radiologist code %1. Nothing was written.").arg(*radiologist);
    // When there is no radiologist, a typed NULL integer is stored, not 0.
    return db
        .exec(QStringLiteral("INSERT INTO pacs.tblExamCode (exam_id, examcode, radiologist_id, by_created) "
                             "VALUES (?, ?, ?, ?)"),
            {exam, text, radiologist ? QVariant(*radiologist) : QVariant(QMetaType(QMetaType::Int)), user})
        .error;
}

QString update(platform::Database& db, qlonglong id, const QString& text, const QString& user, const QDate& today)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Exam Code is required!");
    const platform::SqlResult r = db.exec(QStringLiteral("UPDATE pacs.tblExamCode SET examcode = ?, by_updated = ?, "
                                                         "date_updated = ? WHERE examcode_id = ?"),
        {text, user, today, id});
    if (!r.ok())
        return r.error;
    // affected 0 means no row has that examcode_id; only examcode and the audit columns change,
    // and exam_id and radiologist_id stay.
    if (r.affected == 0)
        return QStringLiteral("ExamCode not found!");
    return {};
}

QString remove(platform::Database& db, qlonglong id)
{
    return db.exec(QStringLiteral("DELETE FROM pacs.tblExamCode WHERE examcode_id = ?"), {id}).error;
}

}
