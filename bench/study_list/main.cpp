// The main window's study list on 10,000 and on 1,000,000 studies, on SQLite and on PostgreSQL (the server named
// by TALVINOREX_TEST_PG_HOST, _PORT and _USER, as scripts/test sets them). The history grows by days at a steady
// rate of studies per day, as a department's does: today's list and the pending results stay the same size, so
// their time must not grow with the history; the name search looks for one patient's name. The goal is a ratio
// of at most 3 between the two sizes for each query.

#include "core/ops/StudyListQuery.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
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

const int kStudiesPerDay = 100;
const int kPendingDays = 2;  // results are written within two days
const int kStudiesPerPatient = 4;
const int kRepeats = 15;

const char* const kSyllables[] = {"KA", "LO", "MI", "NE", "RU", "SA", "TO", "VE", "BRA", "DEL",
                                  "FON", "GAR", "HAL", "JOR", "KEN", "LAS", "MOR", "NAV", "PER", "QUIN"};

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
bool bulkInsert(Database& db, const QString& head, int columns, int count,
                const std::function<QVariantList(int)>& rowOf)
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

bool fill(Database& db, int studies)
{
    const QDate today = QDate::currentDate();
    const int patients = studies / kStudiesPerPatient;
    QRandomGenerator random(42);
    const char* const modalities[] = {"US", "US", "US", "CT", "XR"};

    // A large page cache while the history is written; the queries are timed with the default one.
    const bool sqlite = db.kind() == DbConfig::Kind::Sqlite;
    for (const char* schema : {"pacs", "patient_data"})
        if (sqlite)
            db.exec(QStringLiteral("PRAGMA %1.cache_size = %2").arg(schema).arg(-512 * 1024));
    if (!db.begin().isEmpty())
        return false;
    bool ok = bulkInsert(db, "INSERT INTO pacs.tblExam (exam_id, exam_name, modality_code)", 3, 30, [](int i) {
        const QString modality = i < 20 ? "US" : "CT";
        return QVariantList{modality + QString::number(i), "EXAM " + QString::number(i), modality};
    });
    ok = ok && bulkInsert(db,
                          "INSERT INTO pacs.tblPatient (patient_id, name_last, name_first, name_middle, date_birth, "
                          "sex_type)",
                          6, patients, [&](int i) {
                              return QVariantList{QString::number(i + 1), surname(i), "ANNA", "B",
                                                  QDate(1950, 1, 1).addDays(i % 20000), i % 2 ? "M" : "F"};
                          });
    ok = ok && bulkInsert(db,
                          "INSERT INTO patient_data.tbMaster (HospNum, IdNum, LastName, FirstName, MiddleName, "
                          "BirthDate, sex)",
                          7, patients, [&](int i) {
                              return QVariantList{"H" + QString::number(i + 1), QString::number(i + 1), surname(i),
                                                  "ANNA", "B", QDate(1950, 1, 1).addDays(i % 20000),
                                                  i % 2 ? "M" : "F"};
                          });
    ok = ok && bulkInsert(db,
                          "INSERT INTO pacs.tblTransaction (trans_no, patient_id, hospnum, RevenueID, exam_id, "
                          "date_trans, file_no, interpretation)",
                          8, studies, [&](int i) {
                              const int daysAgo = i / kStudiesPerDay;
                              const int patient = int(random.bounded(patients));
                              const QString modality = modalities[random.bounded(5)];
                              return QVariantList{QString::number(studies - i), QString::number(patient + 1),
                                                  "H" + QString::number(patient + 1), modality,
                                                  modality + QString::number(random.bounded(20)),
                                                  today.addDays(-daysAgo), QString(),
                                                  daysAgo < kPendingDays ? QVariant() : QVariant("NORMAL")};
                          });
    if (!ok) {
        db.rollback();
        return false;
    }
    if (!db.commit().isEmpty())
        return false;
    if (sqlite) {
        for (const char* schema : {"pacs", "patient_data"})
            db.exec(QStringLiteral("PRAGMA %1.cache_size = -2000").arg(schema));
        return true;  // the workstation's own files carry no planner statistics either
    }
    // On the server autovacuum keeps them.
    return check(db.exec("ANALYZE"));
}

struct Measure {
    const char* name;
    StudyListFilter filter;
};

std::vector<Measure> measures(int hospital)
{
    StudyListFilter today;
    today.date = QDate::currentDate();
    today.modality = "US";
    today.useHospPat = hospital;

    StudyListFilter byName = today;
    byName.examDate = false;
    const QString name = surname(1234);
    byName.lastName = name.left(name.size() - 1);

    StudyListFilter pending = today;
    pending.examDate = false;
    pending.pendingOnly = true;

    return {{"today's list", today}, {"last-name prefix", byName}, {"pending results", pending}};
}

// The best time of one query in milliseconds, and its row count: the machine's other work only adds to a time.
double timeQuery(Database& db, const StudyListFilter& f, int* rows)
{
    std::vector<double> times;
    for (int i = 0; i < kRepeats; ++i) {
        QElapsedTimer t;
        t.start();
        const platform::SqlResult r = queryStudyList(db, f);
        times.push_back(t.nsecsElapsed() / 1e6);
        if (!check(r))
            return -1;
        *rows = int(r.rows.size());
    }
    return *std::min_element(times.begin(), times.end());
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

bool run(DbConfig::Kind kind, const char* kindName)
{
    const int sizes[] = {10000, 1000000};
    // times[size][source][measure]
    double times[2][2][3] = {};
    int rows[2][2][3] = {};
    for (int s = 0; s < 2; ++s) {
        BenchDatabase bench(kind);
        if (!bench.db)
            return false;
        QElapsedTimer t;
        t.start();
        if (!fill(*bench.db, sizes[s]))
            return false;
        std::printf("%s: %d studies generated in %.1f s\n", kindName, sizes[s], t.elapsed() / 1000.0);
        std::fflush(stdout);
        for (int hospital = 0; hospital < 2; ++hospital) {
            const std::vector<Measure> ms = measures(hospital);
            for (int m = 0; m < 3; ++m) {
                times[s][hospital][m] = timeQuery(*bench.db, ms[size_t(m)].filter, &rows[s][hospital][m]);
                if (times[s][hospital][m] < 0)
                    return false;
            }
        }
    }

    std::printf("best of %d runs\n%-10s %-18s %-9s %12s %6s %12s %6s %7s\n", kRepeats, "database", "query",
                "patients", "10,000 ms", "rows", "1,000,000 ms", "rows", "ratio");
    for (int hospital = 0; hospital < 2; ++hospital) {
        const std::vector<Measure> ms = measures(hospital);
        for (int m = 0; m < 3; ++m) {
            const double ratio = times[1][hospital][m] / times[0][hospital][m];
            std::printf("%-10s %-18s %-9s %12.3f %6d %12.3f %6d %6.2f%s\n", kindName, ms[size_t(m)].name,
                        hospital ? "hospital" : "own", times[0][hospital][m], rows[0][hospital][m],
                        times[1][hospital][m], rows[1][hospital][m], ratio, ratio <= 3.0 ? "" : "  OVER 3");
        }
    }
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
