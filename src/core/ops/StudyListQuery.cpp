#include "core/ops/StudyListQuery.h"

#include <algorithm>
#include <functional>

namespace {

// A prefix that matches more patients or accession numbers than this is looked for among the newest studies
// first: its matches are common there, while reading every one of them would grow with the history.
constexpr int kCommonMatches = 1000;
// How many of the newest studies such a prefix looks through before it reads its matches by their index.
constexpr int kRecentStudies = 50000;

struct Source {
    QString table;                // the patients', as p
    QString on;                   // joins p to the study t
    QString patientKey, studyKey; // the columns of `on`
    QString last, first, middle, birth, sex;
    QString tieBreak;
    bool everyStudyListed; // a study without a patient row is listed too

    // The patient of each listed study. Joined plainly, the server may hash the whole register to find the
    // patients of a few hundred studies, a cost that grows with the history; under a limit each is looked up by key.
    QString join(bool server) const
    {
        const QString kind = everyStudyListed ? "LEFT JOIN " : "JOIN ";
        if (!server)
            return kind + table + " p ON " + on;
        const QString columns = QStringList {last, first, middle, birth, sex}.join(", ");
        return kind + "LATERAL (SELECT " + columns + " FROM " + table + " p WHERE " + on + " LIMIT 1) p ON TRUE";
    }
    // The studies that can be listed, as t.
    QString listed() const
    {
        return QStringLiteral("pacs.tblTransaction t")
            + (everyStudyListed ? QString() : " JOIN " + table + " p ON " + on);
    }
};

Source sourceOf(int useHospPat)
{
    if (useHospPat == 1)
        return {"patient_data.tbMaster", "p.HospNum = t.hospnum", "p.HospNum", "t.hospnum", "p.LastName", "p.FirstName",
            "p.MiddleName", "p.BirthDate", "p.sex", "TransID DESC", false};
    return {"pacs.tblPatient", "p.patient_id = t.patient_id", "p.patient_id", "t.patient_id", "p.name_last",
        "p.name_first", "p.name_middle", "p.date_birth", "p.sex_type", "TransNo DESC", true};
}

QString where(const QStringList& conditions)
{
    return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

QString limitOfPick()
{
    return QStringLiteral(" ORDER BY t.trans_id DESC LIMIT %1").arg(kStudyListLimit + 1);
}

// The row numbers of the newest matching studies, newest first, one more than the list holds so that a longer
// answer shows.
using Ids = std::vector<qlonglong>;

bool readIds(platform::Database& db, const QString& sql, const QVariantList& values, Ids* ids, QString* error)
{
    const platform::SqlResult r = db.query(sql, values);
    if (!r.ok()) {
        *error = r.error;
        return false;
    }
    for (const QVariantList& row : r.rows)
        ids->push_back(row[0].toLongLong());
    return true;
}

// Studies picked by one prefix condition, on the patient's name or on the accession number, in two forms: through
// the condition's index, which reads every match, and over the newest studies, which reads as many studies as it
// takes to fill the list.
struct Branch {
    platform::SqlCondition probe;   // one row per match, by the condition's index alone, up to one too many
    QString from;                   // the studies and the patients, for the indexed form
    platform::SqlCondition indexed; // every condition of the indexed form
    platform::SqlCondition recent;  // every condition of the form over the newest studies, on the study alone
};

bool pickBranch(platform::Database& db, const Branch& b, bool recentFirst, Ids* ids, QString* error)
{
    if (recentFirst) {
        const platform::SqlResult common = db.query(b.probe.sql, b.probe.values);
        if (!common.ok()) {
            *error = common.error;
            return false;
        }
        if (common.rows.size() > kCommonMatches) {
            Ids found;
            const QString newest =
                QStringLiteral(" AND t.trans_id > (SELECT MAX(trans_id) FROM pacs.tblTransaction) - %1")
                    .arg(kRecentStudies);
            if (!readIds(db,
                    "SELECT t.trans_id FROM pacs.tblTransaction t WHERE " + b.recent.sql + newest + limitOfPick(),
                    b.recent.values, &found, error))
                return false;
            if (found.size() > kStudyListLimit) {
                *ids = found;
                return true;
            }
        }
    }
    return readIds(db, "SELECT t.trans_id FROM " + b.from + " WHERE " + b.indexed.sql + limitOfPick(), b.indexed.values,
        ids, error);
}

// The newest studies of the filters alone. A short answer is picked from the studies without their patients: the
// list's join then drops those without one, and every candidate was read. Only a long one needs the join here.
void pickWithoutPrefix(
    platform::Database& db, const Source& s, const QString& where, const QVariantList& values, Ids* ids, QString* error)
{
    if (!readIds(db, "SELECT t.trans_id FROM pacs.tblTransaction t" + where + limitOfPick(), values, ids, error)
        || s.everyStudyListed || ids->size() <= kStudyListLimit)
        return;
    ids->clear();
    readIds(db, "SELECT t.trans_id FROM " + s.listed() + where + limitOfPick(), values, ids, error);
}

// Both conditions, and their values in order.
platform::SqlCondition both(const platform::SqlCondition& a, const platform::SqlCondition& b)
{
    if (a.sql.isEmpty())
        return b;
    return {a.sql + QStringLiteral(" AND ") + b.sql, QVariantList(a.values) << b.values};
}

// The newest studies whose patient's last name or accession number begins with the prefix. Only a search over
// every date may be long: a day's studies, or those pending, are few.
bool pickByPrefix(platform::Database& db, const Source& s, const platform::SqlCondition& filters, const QString& prefix,
    bool recentFirst, Ids* ids, QString* error)
{
    // Name or accession number: two indexed branches joined, rather than one condition over both tables that only
    // a full scan could answer. Typed "%" and "_" are the pattern's wildcards.
    const QString pattern = prefix + '%';
    const platform::SqlCondition name = db.caseBlindLike(s.last, pattern);
    const platform::SqlCondition number = db.caseBlindLike(QStringLiteral("t.trans_no"), pattern);
    // Over the newest studies the matching patients are gathered once, from the name's index alone, and each study
    // is checked against them. Under IS TRUE the set is no join: neither database reads the studies through the
    // key's index, nor looks up each study's patient; the studies are read newest first and the reading stops
    // when the list is full. SQLite files the set as a b-tree, which takes the keys in order at twice the speed;
    // the server hashes them, where an order would be a sort for nothing.
    const QString keyOrder =
        db.kind() == platform::DbConfig::Kind::Sqlite ? QStringLiteral(" ORDER BY %1").arg(s.patientKey) : QString();
    const platform::SqlCondition amongPatients {QStringLiteral("(%1 IN (SELECT %2 FROM %3 p WHERE %4%5)) IS TRUE")
                                                    .arg(s.studyKey, s.patientKey, s.table, name.sql, keyOrder),
        name.values};
    const platform::SqlCondition hasPatient {
        QStringLiteral("(SELECT 1 FROM %1 p WHERE %2) IS NOT NULL").arg(s.table, s.on), {}};
    const QString probe = QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT %3");
    const Branch branches[] = {
        {{probe.arg(s.table + " p", name.sql).arg(kCommonMatches + 1), name.values},
            "pacs.tblTransaction t JOIN " + s.table + " p ON " + s.on, both(filters, name),
            both(filters, amongPatients)},
        {{probe.arg("pacs.tblTransaction t", number.sql).arg(kCommonMatches + 1), number.values}, s.listed(),
            both(filters, number),
            s.everyStudyListed ? both(filters, number) : both(both(filters, number), hasPatient)},
    };
    for (const Branch& b : branches) {
        Ids found;
        if (!pickBranch(db, b, recentFirst, &found, error))
            return false;
        ids->insert(ids->end(), found.begin(), found.end());
    }
    std::sort(ids->begin(), ids->end(), std::greater<>());
    ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    if (ids->size() > kStudyListLimit + 1)
        ids->resize(kStudyListLimit + 1);
    return true;
}

// The row numbers as the list of an IN: numbers the program made itself, written into the statement because the
// SQLite driver binds many placeholders in quadratic time.
QString idList(const Ids& ids)
{
    QStringList numbers;
    numbers.reserve(int(ids.size()));
    for (qlonglong id : ids)
        numbers << QString::number(id);
    return numbers.join(QStringLiteral(", "));
}

// Drops the oldest row when the answer holds one more than the list.
StudyListResult limited(platform::SqlResult rows)
{
    StudyListResult result {std::move(rows)};
    if (result.rows.size() <= kStudyListLimit)
        return result;
    const auto oldest = std::min_element(result.rows.begin(), result.rows.end(),
        [](const QVariantList& a, const QVariantList& b) { return a[0].toLongLong() < b[0].toLongLong(); });
    result.rows.erase(oldest);
    result.more = true;
    return result;
}

}

StudyListResult queryStudyList(platform::Database& db, const StudyListFilter& filter)
{
    const Source s = sourceOf(filter.useHospPat);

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

    // The newest studies are picked first, by their row numbers alone, so a search reads no more than the list
    // shows however long the history; only those rows are then read in full and put in the list's order.
    Ids ids;
    QString error;
    const QString prefix = filter.lastName.trimmed();
    if (prefix.isEmpty())
        pickWithoutPrefix(db, s, where(conditions), values, &ids, &error);
    else
        pickByPrefix(db, s, {conditions.join(QStringLiteral(" AND ")), values}, prefix,
            !filter.examDate && !filter.pendingOnly, &ids, &error);
    if (!error.isEmpty()) {
        StudyListResult failed;
        failed.error = error;
        return failed;
    }
    if (ids.empty())
        return {};

    // An exam code may stand in the catalogue under several modalities: the study's own modality names it, so
    // each study is listed once.
    const QString sql = QStringLiteral(
        "SELECT t.trans_id AS TransID, t.trans_no AS TransNo, t.RevenueID AS Modality, t.patient_id AS RegNum, "
        "t.hospnum AS HospNum, %1 AS LastName, %2 AS FirstName, %3 AS MiddleName, %4 AS BDate, %5 AS SEX, "
        "COALESCE((SELECT MIN(e.exam_name) FROM pacs.tblExam e "
        "WHERE e.exam_id = t.exam_id AND e.modality_code = t.RevenueID), "
        "(SELECT MIN(e.exam_name) FROM pacs.tblExam e WHERE e.exam_id = t.exam_id)) AS ExamName, "
        "t.date_trans AS TransDate, t.file_no AS FileNo "
        "FROM pacs.tblTransaction t %6 WHERE t.trans_id IN (%7) "
        "ORDER BY LastName NULLS FIRST, FirstName NULLS FIRST, MiddleName NULLS FIRST, %8")
                            .arg(s.last, s.first, s.middle, s.birth, s.sex,
                                s.join(db.kind() == platform::DbConfig::Kind::Postgres), idList(ids), s.tieBreak);
    return limited(db.query(sql));
}
