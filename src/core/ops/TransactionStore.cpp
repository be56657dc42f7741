#include "core/ops/TransactionStore.h"

#include "core/ops/AccessionNumber.h"
#include "platform/Database.h"
#include "platform/DateText.h"

namespace {

const QString kColumns = QStringLiteral(
    "trans_no, patient_id, hospnum, RevenueID, file_no, exam_id, refdoc_id, radiologist_id, technologist_id, "
    "by_trans, date_trans, StudyUID");

// The order date column holds a date: the box's text is bound as one, an empty box as NULL.
QVariant orderDate(const QString& text, QString* error)
{
    if (text.trimmed().isEmpty())
        return QVariant(QMetaType(QMetaType::QDate));
    const QDate date = datetext::parse(text);
    if (!date.isValid())
        *error = QStringLiteral("Trans Date \"%1\" is not a date.").arg(text);
    return date;
}

QVariantList studyValues(const TransactionRow& row, const QVariant& date)
{
    return {row.trans_no, row.patient_id, row.hospnum, row.RevenueID, row.file_no, row.exam_id, row.refdoc_id,
        row.radiologist_id, row.technologist_id, row.by_trans, date, row.StudyUID};
}

platform::SqlResult storedStudy(platform::Database& db, const QString& transNo)
{
    return db.query(QStringLiteral("SELECT StudyUID FROM pacs.tblTransaction WHERE trans_no = ?"), {transNo});
}

// Rewrites the row of the accession number when it is the same study; a row made for another study keeps its
// study: a new study never takes over an accession number in use.
TransactionStore::Saved saveOver(platform::Database& db, const TransactionRow& row, const QString& storedUid)
{
    if (!storedUid.trimmed().isEmpty() && storedUid.trimmed() != row.StudyUID.trimmed())
        return {{}, true};
    QString error;
    const QVariant date = orderDate(row.date_trans, &error);
    if (!error.isEmpty())
        return {error};
    QVariantList values = studyValues(row, date);
    values << row.trans_no;
    return {db.exec(QStringLiteral("UPDATE pacs.tblTransaction SET trans_no = ?, patient_id = ?, hospnum = ?, "
                                   "RevenueID = ?, file_no = ?, exam_id = ?, refdoc_id = ?, radiologist_id = ?, "
                                   "technologist_id = ?, by_trans = ?, date_trans = ?, StudyUID = ? "
                                   "WHERE trans_no = ?"),
                  values)
                .error};
}

}

TransactionStore::Found TransactionStore::find(const QString& transNo)
{
    const platform::SqlResult r =
        m_db.query(QStringLiteral("SELECT %1, interpretation, by_interpret, date_interpret FROM pacs.tblTransaction "
                                  "WHERE trans_no = ?")
                       .arg(kColumns),
            {transNo});
    if (!r.ok())
        return {r.error, std::nullopt};
    if (r.empty())
        return {};
    TransactionRow row;
    row.trans_no = r.text(0, "trans_no");
    row.patient_id = r.text(0, "patient_id");
    row.hospnum = r.text(0, "hospnum");
    row.RevenueID = r.text(0, "RevenueID");
    row.file_no = r.text(0, "file_no");
    row.exam_id = r.text(0, "exam_id");
    row.refdoc_id = r.text(0, "refdoc_id");
    row.radiologist_id = r.text(0, "radiologist_id");
    row.technologist_id = r.text(0, "technologist_id");
    row.by_trans = r.text(0, "by_trans");
    row.date_trans = datetext::text(r.value(0, "date_trans"));
    row.StudyUID = r.text(0, "StudyUID");
    row.interpretation = r.text(0, "interpretation");
    row.by_interpret = r.text(0, "by_interpret");
    row.date_interpret = datetext::text(r.value(0, "date_interpret"));
    return {{}, row};
}

QString TransactionStore::tooLongForItsColumn(const TransactionRow& row)
{
    const struct {
        const QString& value;
        const char* field;
        int width;
    } columns[] = {
        {row.trans_no, "Accession Num", 20},
        {row.patient_id, "Registration Number", 20},
        {row.hospnum, "Hosp Num", 20},
        {row.RevenueID, "Modality", 16},
        {row.file_no, "File No", 15},
        {row.exam_id, "Exam", 20},
        {row.refdoc_id, "Ref. Doctor", 20},
        {row.radiologist_id, "Radiologist", 20},
        {row.technologist_id, "Technologist", 20},
        {row.by_trans, "User ID", 20},
    };
    for (const auto& c : columns) {
        if (c.value.size() > c.width)
            return QStringLiteral("%1 \"%2\" is longer than the %3 characters the study record holds.")
                .arg(QLatin1String(c.field), c.value)
                .arg(c.width);
    }
    return {};
}

TransactionStore::Saved TransactionStore::save(const TransactionRow& row)
{
    if (!accession::usableAsFileName(row.trans_no))
        return {accession::unusableMessage()};

    const platform::SqlResult existing = storedStudy(m_db, row.trans_no);
    if (!existing.ok())
        return {existing.error};
    if (!existing.empty())
        return saveOver(m_db, row, existing.text(0, "StudyUID"));

    QString error;
    // The date is read from the box's text as a whole: a time of day after it is passed over.
    const QVariant date = orderDate(row.date_trans, &error);
    if (!error.isEmpty())
        return {error};
    const platform::SqlResult inserted = m_db.exec(
        QStringLiteral("INSERT INTO pacs.tblTransaction (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(kColumns),
        studyValues(row, date));
    if (inserted.ok())
        return {};
    // Another station may have saved the same new number since the look-up: its row answers as one found then.
    const platform::SqlResult now = storedStudy(m_db, row.trans_no);
    if (now.ok() && !now.empty())
        return saveOver(m_db, row, now.text(0, "StudyUID"));
    return {inserted.error};
}

TransactionStore::Drawn TransactionStore::nextTransNo()
{
    // The counter is locked before it is read: PostgreSQL by a table lock that other drawers wait for, SQLite by a
    // write to its file that changes nothing. Only that file takes part: a transaction begun IMMEDIATE would write
    // every attached file, through a super-journal, and hold them all the while.
    QString error = m_db.begin();
    if (!error.isEmpty())
        return {error};
    auto rollback = [&](Drawn drawn) {
        drawn.error = platform::withNote(drawn.error, m_db.rollback());
        return drawn;
    };
    const bool postgres = m_db.kind() == platform::DbConfig::Kind::Postgres;
    error = m_db.exec(postgres ? QStringLiteral("LOCK TABLE pacs.tblTransNo IN EXCLUSIVE MODE")
                               : QStringLiteral("UPDATE pacs.tblTransNo SET trans_no = trans_no")).error;
    if (!error.isEmpty())
        return rollback({error});

    const platform::SqlResult current = m_db.query(QStringLiteral("SELECT trans_no FROM pacs.tblTransNo LIMIT 1"));
    if (!current.ok())
        return rollback({current.error});

    qlonglong next = 1;
    if (current.empty()) {
        error = m_db.exec(QStringLiteral("INSERT INTO pacs.tblTransNo (trans_no) VALUES (?)"), {next}).error;
    } else {
        const QVariant stored = current.value(0, "trans_no");
        bool isNumber = false;
        const qlonglong last = stored.toLongLong(&isNumber);
        if (stored.isNull() || !isNumber)
            return rollback({QStringLiteral("The accession counter holds no number.")});
        if (last >= kLargestTransNo)
            return rollback({{}, true, {}});
        next = last + 1;
        error = m_db.exec(QStringLiteral("UPDATE pacs.tblTransNo SET trans_no = ?"), {next}).error;
    }
    if (!error.isEmpty())
        return rollback({error});

    error = m_db.commit();
    if (!error.isEmpty())
        return rollback({error});
    return {{}, false, QString::number(next)};
}
