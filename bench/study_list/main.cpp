// The main window's study list on 10,000, 100,000 and 1,000,000 studies, on SQLite and on PostgreSQL (the server
// named by TALVINOREX_TEST_PG_HOST, _PORT and _USER, as scripts/test sets them). Each query runs through the
// store the window calls. The history grows by days at a steady rate of studies per day, as a department's does:
// today's list and the pending results stay the same size; a one-syllable name prefix matches a steady share of
// the patients, so its answer grows with the history; a nearly whole name matches one patient or a few. The goal
// of each query whose answer stays bounded is a time on 1,000,000 studies of at most 1.5 times that on 10,000.
//
// The three databases stay open side by side and every round times each query on each of them in turn, so a
// busy machine slows all sizes alike; a line gives the median and the worst round. The warm pass runs every query
// on the connection that stays open; the cold pass opens a connection of its own for each query, as the program
// does when it starts: the time of its first list (the open itself is shown apart), then it is closed. A common
// prefix fills the list from 100,000 studies on, so its goal is a time on 1,000,000 of at most twice that on
// 100,000, warm and cold.

#include "BenchStats.h"
#include "core/ops/StudyListQuery.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using platform::Database;
using platform::DbConfig;

namespace {

const int kSizes[] = {10000, 100000, 1000000};
constexpr int kSizeCount = 3;
const int kStudiesPerDay = 100;
const int kPendingDays = 2; // results are written within two days
const int kStudiesPerPatient = 4;
const int kRounds = 9;
const double kTarget = 1.5;
const double kFullListTarget = 2.0;

const char* const kSyllables[] = {"KA", "LO", "MI", "NE", "RU", "SA", "TO", "VE", "BRA", "DEL", "FON", "GAR", "HAL",
    "JOR", "KEN", "LAS", "MOR", "NAV", "PER", "QUIN"};

// A surname of its own for each patient: two syllables and the patient's number in letters.
QString surname(int patient)
{
    QString name = QString(kSyllables[patient % 20]) + kSyllables[(patient / 20) % 20];
    for (int n = patient; n > 0; n /= 26)
        name += QChar('A' + n % 26);
    return name;
}

bool check(const platform::SqlResult& r)
{
    if (!r.ok())
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
    return r.ok();
}

// Multi-row INSERTs of `count` rows, `rowOf` giving the values of row i.
bool bulkInsert(
    Database& db, const QString& head, int columns, int count, const std::function<QVariantList(int)>& rowOf)
{
    // Qt's SQLite driver looks up each placeholder's name in a list, so many values per statement cost it
    // quadratic time; the server takes large statements well.
    const int perInsert = db.kind() == DbConfig::Kind::Sqlite ? 64 : 4000;
    const QString one = "(" + QStringList(columns, "?").join(", ") + ")";
    for (int start = 0; start < count; start += perInsert) {
        const int n = std::min(perInsert, count - start);
        QVariantList values;
        values.reserve(n * columns);
        for (int i = start; i < start + n; ++i)
            values << rowOf(i);
        if (!check(db.exec(head + " VALUES " + QStringList(n, one).join(", "), values)))
            return false;
    }
    return true;
}

// The studies, oldest first, made by the database itself: row i is study number i + 1 of a scattered patient,
// three in five of them ultrasound, those of the last days without a result.
bool insertStudies(Database& db, int studies)
{
    const bool sqlite = db.kind() == DbConfig::Kind::Sqlite;
    const QString numbers = sqlite ? "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                                   : "WITH n(i) AS (SELECT generate_series(0, CAST(? AS BIGINT) - 1)) ";
    const QString text = sqlite ? "CAST(%1 AS TEXT)" : "CAST(%1 AS VARCHAR)";
    const QString daysAgo = QStringLiteral("((? - 1 - i) / %1)").arg(kStudiesPerDay);
    const QString date =
        sqlite ? "date(?, '-' || " + daysAgo + " || ' days')" : "CAST(? AS DATE) - CAST(" + daysAgo + " AS INTEGER)";
    const QString patient = text.arg("(i * 7919 + 13) % ? + 1");
    const QString modality =
        "(CASE (i * 1103515245 + 12345) / 65536 % 5 WHEN 3 THEN 'CT' WHEN 4 THEN 'XR' ELSE 'US' END)";
    const QString sql = numbers
        + "INSERT INTO pacs.tblTransaction (trans_no, patient_id, hospnum, RevenueID, exam_id, date_trans, file_no, "
          "interpretation) SELECT "
        + text.arg("i + 1") + ", " + patient + ", 'H' || " + patient + ", " + modality + ", " + modality + " || "
        + text.arg("i % 20") + ", " + date + ", '', CASE WHEN " + daysAgo + QStringLiteral(" < %1").arg(kPendingDays)
        + " THEN NULL ELSE 'NORMAL' END FROM n";
    const int patients = studies / kStudiesPerPatient;
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    return check(db.exec(sql, {studies, patients, patients, today, studies, studies}));
}

bool fill(Database& db, int studies)
{
    const int patients = studies / kStudiesPerPatient;
    const bool sqlite = db.kind() == DbConfig::Kind::Sqlite;
    // A large page cache while the history is written; the queries are timed with the program's own.
    const char* const schemas[] = {"pacs", "patient_data"};
    QVariant programCache[2];
    if (sqlite)
        for (int i = 0; i < 2; ++i) {
            programCache[i] = db.query(QStringLiteral("PRAGMA %1.cache_size").arg(schemas[i])).rows.value(0).value(0);
            db.exec(QStringLiteral("PRAGMA %1.cache_size = %2").arg(schemas[i]).arg(-512 * 1024));
        }
    if (!db.begin().isEmpty())
        return false;
    bool ok = bulkInsert(db, "INSERT INTO pacs.tblExam (exam_id, exam_name, modality_code)", 3, 60, [](int i) {
        const char* const modalities[] = {"US", "CT", "XR"};
        const QString modality = modalities[i / 20];
        return QVariantList {modality + QString::number(i % 20), "EXAM " + QString::number(i), modality};
    });
    ok = ok
        && bulkInsert(db,
            "INSERT INTO pacs.tblPatient (patient_id, name_last, name_first, name_middle, date_birth, "
            "sex_type)",
            6, patients, [&](int i) {
                return QVariantList {QString::number(i + 1), surname(i), "ANNA", "B",
                    QDate(1950, 1, 1).addDays(i % 20000), i % 2 ? "M" : "F"};
            });
    ok = ok
        && bulkInsert(db,
            "INSERT INTO patient_data.tbMaster (HospNum, IdNum, LastName, FirstName, MiddleName, "
            "BirthDate, sex)",
            7, patients, [&](int i) {
                return QVariantList {"H" + QString::number(i + 1), QString::number(i + 1), surname(i), "ANNA", "B",
                    QDate(1950, 1, 1).addDays(i % 20000), i % 2 ? "M" : "F"};
            });
    ok = ok && insertStudies(db, studies);
    if (!ok) {
        db.rollback();
        return false;
    }
    if (!db.commit().isEmpty())
        return false;
    if (sqlite) {
        for (int i = 0; i < 2; ++i)
            db.exec(QStringLiteral("PRAGMA %1.cache_size = %2").arg(schemas[i]).arg(programCache[i].toLongLong()));
        return true; // the workstation's own files carry no planner statistics either
    }
    // On the server autovacuum keeps them, and the map of rows every transaction sees, by which an index answers
    // alone; a history written at once has neither until it comes by.
    return check(db.exec("VACUUM ANALYZE"));
}

struct Measure {
    QString name;
    StudyListFilter filter;
    bool fullList = false; // its answer grows to the whole list: compared with the middle size
};

std::vector<Measure> measures()
{
    std::vector<Measure> all;
    for (int hospital = 0; hospital < 2; ++hospital) {
        const QString source = hospital ? " (hosp)" : " (own)";
        StudyListFilter today;
        today.date = QDate::currentDate();
        today.modality = "US";
        today.useHospPat = hospital;

        StudyListFilter common = today;
        common.examDate = false;
        common.lastName = "ka";

        StudyListFilter one = common;
        const QString name = surname(1234);
        one.lastName = name.left(name.size() - 1);

        StudyListFilter pending = today;
        pending.examDate = false;
        pending.pendingOnly = true;

        all.push_back({"today's list" + source, today});
        all.push_back({"name, common" + source, common, true});
        all.push_back({"name, one patient" + source, one});
        all.push_back({"pending results" + source, pending});
    }
    return all;
}

// A fresh database of the kind; for PostgreSQL one of its own on the server, dropped afterwards.
class BenchDatabase {
public:
    explicit BenchDatabase(DbConfig::Kind kind)
    {
        QString error;
        if (kind == DbConfig::Kind::Sqlite) {
            m_config.folder = m_folder.path();
        } else {
            m_config.kind = kind;
            m_config.host = qEnvironmentVariable("TALVINOREX_TEST_PG_HOST");
            m_config.port = qEnvironmentVariableIntValue("TALVINOREX_TEST_PG_PORT");
            m_config.user = qEnvironmentVariable("TALVINOREX_TEST_PG_USER");
            m_config.database = "tvbench_" + QUuid::createUuid().toString(QUuid::Id128);
            m_server = serverConnection(&error);
            if (!m_server || !check(m_server->exec("CREATE DATABASE " + m_config.database)))
                return;
        }
        db = Database::open(m_config, &error);
        if (db && kind == DbConfig::Kind::Postgres)
            error = db->createSchema();
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            db.reset();
        }
    }

    // Another connection to the same database, as a second start of the program opens it.
    std::unique_ptr<Database> connect() const
    {
        QString error;
        std::unique_ptr<Database> fresh = Database::open(m_config, &error);
        if (!fresh)
            std::fprintf(stderr, "%s\n", qPrintable(error));
        return fresh;
    }

    ~BenchDatabase()
    {
        db.reset();
        if (m_server)
            check(m_server->exec("DROP DATABASE IF EXISTS " + m_config.database + " WITH (FORCE)"));
    }

    std::unique_ptr<Database> db;

private:
    std::unique_ptr<Database> serverConnection(QString* error)
    {
        DbConfig c = m_config;
        c.database = "postgres";
        return Database::open(c, error);
    }

    QTemporaryDir m_folder;
    DbConfig m_config;
    std::unique_ptr<Database> m_server;
};

struct Timing {
    std::vector<double> ms;
    int rows = 0;
    bool more = false;

    double median() const { return ::median(ms); }
    double worst() const { return *std::max_element(ms.begin(), ms.end()); }
};

bool timeOnce(Database& db, const StudyListFilter& filter, Timing* timing)
{
    QElapsedTimer t;
    t.start();
    const StudyListResult r = queryStudyList(db, filter);
    timing->ms.push_back(t.nsecsElapsed() / 1e6);
    timing->rows = int(r.rows.size());
    timing->more = r.more;
    return check(r);
}

// The first list on a connection opened for it; the open is timed apart.
bool timeCold(const BenchDatabase& bench, const StudyListFilter& filter, Timing* timing, Timing* open)
{
    QElapsedTimer t;
    t.start();
    std::unique_ptr<Database> db = bench.connect();
    open->ms.push_back(t.nsecsElapsed() / 1e6);
    return db && timeOnce(*db, filter, timing);
}

bool run(DbConfig::Kind kind, const char* kindName)
{
    const std::vector<Measure> ms = measures();
    std::unique_ptr<BenchDatabase> dbs[kSizeCount];
    long peakMb[kSizeCount] = {};
    for (int s = 0; s < kSizeCount; ++s) {
        dbs[s] = std::make_unique<BenchDatabase>(kind);
        if (!dbs[s]->db)
            return false;
        QElapsedTimer t;
        t.start();
        if (!fill(*dbs[s]->db, kSizes[s]))
            return false;
        std::printf("%s: %d studies generated in %.1f s\n", kindName, kSizes[s], t.elapsed() / 1000.0);
        std::fflush(stdout);
        Timing warmUp;
        for (const Measure& m : ms)
            if (!timeOnce(*dbs[s]->db, m.filter, &warmUp))
                return false;
        peakMb[s] = peakKilobytes() / 1024;
    }

    using Timings = std::vector<std::vector<Timing>>;
    Timings warm(kSizeCount, std::vector<Timing>(ms.size()));
    Timings cold = warm;
    Timings open = warm;
    for (int round = 0; round < kRounds; ++round)
        for (size_t m = 0; m < ms.size(); ++m)
            for (int s = 0; s < kSizeCount; ++s) {
                const size_t size = size_t(s);
                if (!timeOnce(*dbs[s]->db, ms[m].filter, &warm[size][m])
                    || !timeCold(*dbs[s], ms[m].filter, &cold[size][m], &open[size][m]))
                    return false;
            }

    std::printf("%d rounds; ratio = median / median on %d studies (a common name: on %d); cold = the first list on "
                "a connection of its own, opened in \"open ms\"; peak memory of the process after the size\n",
        kRounds, kSizes[0], kSizes[1]);
    std::printf("%-10s %-26s %9s %6s %10s %10s %7s %10s %10s %7s %8s %8s\n", "database", "query", "studies", "rows",
        "warm ms", "worst ms", "ratio", "cold ms", "worst ms", "ratio", "open ms", "peak MB");
    for (size_t m = 0; m < ms.size(); ++m)
        for (int s = 0; s < kSizeCount; ++s) {
            const size_t size = size_t(s);
            const size_t base = ms[m].fullList ? 1 : 0;
            const double target = ms[m].fullList ? kFullListTarget : kTarget;
            const Timing& w = warm[size][m];
            const Timing& c = cold[size][m];
            const double warmRatio = w.median() / warm[base][m].median();
            const double coldRatio = c.median() / cold[base][m].median();
            // Cold, only the common name has a goal.
            const bool over = warmRatio > target || (ms[m].fullList && coldRatio > target);
            std::printf("%-10s %-26s %9d %5d%s %10.3f %10.3f %7.2f %10.3f %10.3f %7.2f %8.2f %8ld%s\n", kindName,
                qPrintable(ms[m].name), kSizes[s], w.rows, w.more ? "+" : " ", w.median(), w.worst(), warmRatio,
                c.median(), c.worst(), coldRatio, open[size][m].median(), peakMb[s], over ? "  OVER" : "");
        }
    std::printf("rows+: more studies match than the list shows\n");
    std::fflush(stdout);
    return true;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool ok = run(DbConfig::Kind::Sqlite, "SQLite");
    if (qEnvironmentVariableIsEmpty("TALVINOREX_TEST_PG_HOST"))
        std::printf("PostgreSQL skipped: TALVINOREX_TEST_PG_HOST, _PORT and _USER are not set.\n");
    else
        ok = run(DbConfig::Kind::Postgres, "PostgreSQL") && ok;
    return ok ? 0 : 1;
}
