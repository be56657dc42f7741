/*
 * Tests TransactionStore against the database. save() inserts or updates pacs.tblTransaction rows
 * keyed by accession number, refusing unparsable dates, over-long values, numbers that cannot name
 * a folder, and rows that belong to another study UID. find() reads a row back, and nextTransNo()
 * draws numbers from the pacs.tblTransNo counter up to kLargestTransNo. The concurrency tests
 * start this same test binary again as child processes that run the disabled TransNoCounterWorker
 * tests. Settings reach the children through environment variables, and results come back as
 * prefixed lines on standard output.
 */
#include "core/ops/TransactionStore.h"
#include "support/Dates.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <iostream>

using platform::DbConfig;

namespace {

// A complete row with every field the round-trip test compares. The default study UID lets two
// saves of the same number count as the same study.
TransactionRow study(const QString& transNo, const QString& studyUid = QStringLiteral("2.25.1"))
{
    TransactionRow row;
    row.trans_no = transNo;
    row.patient_id = QStringLiteral("77");
    row.hospnum = QStringLiteral("H77");
    row.RevenueID = QStringLiteral("US");
    row.file_no = QStringLiteral("F1");
    row.exam_id = QStringLiteral("US1");
    row.refdoc_id = QStringLiteral("12");
    row.radiologist_id = QStringLiteral("5");
    row.technologist_id = QStringLiteral("1001");
    row.by_trans = QStringLiteral("1001");
    row.date_trans = shownDate(2005, 12, 25);
    row.StudyUID = studyUid;
    return row;
}

class TransactionStoreTest : public DbFixture {
protected:
    // Returns every counter row as an int, so tests can check that all rows hold the same value.
    QVariantList counterRows()
    {
        const platform::SqlResult r = db().query("SELECT trans_no FROM pacs.tblTransNo");
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        QVariantList values;
        for (const QVariantList& row : r.rows)
            values << row[0].toInt();
        return values;
    }
    // Inserts one row per value, so {41, 41} leaves two counter rows.
    void setCounter(std::initializer_list<int> values)
    {
        for (int v : values)
            ASSERT_TRUE(db().exec("INSERT INTO pacs.tblTransNo (trans_no) VALUES (?)", {v}).ok());
    }
};

TEST_P(TransactionStoreTest, NewAccessionNumberInsertsARowWithPendingResult)
{
    TransactionStore store(db());
    ASSERT_TRUE(store.save(study("501")).ok());

    const TransactionStore::Found found = store.find("501");
    ASSERT_TRUE(found.error.isEmpty()) << found.error.toStdString();
    ASSERT_TRUE(found.row);
    EXPECT_EQ(found.row->hospnum, "H77");
    EXPECT_EQ(found.row->patient_id, "77");
    EXPECT_EQ(found.row->RevenueID, "US");
    EXPECT_EQ(found.row->exam_id, "US1");
    EXPECT_EQ(found.row->refdoc_id, "12");
    EXPECT_EQ(found.row->technologist_id, "1001");
    EXPECT_EQ(found.row->date_trans, shownDate(2005, 12, 25));
    EXPECT_EQ(found.row->StudyUID, "2.25.1");
    const platform::SqlResult r =
        db().query("SELECT interpretation FROM pacs.tblTransaction WHERE trans_no = ?", {"501"});
    ASSERT_EQ(r.rows.size(), 1);
    // A newly inserted study has no interpretation yet, which the pending-results filter relies
    // on.
    EXPECT_TRUE(r.value(0, "interpretation").isNull());
}

TEST_P(TransactionStoreTest, SavingTheSameStudyAgainUpdatesItsRow)
{
    TransactionStore store(db());
    ASSERT_TRUE(store.save(study("502")).ok());
    TransactionRow changed = study("502");
    changed.exam_id = "US9";
    // The time part is dropped on save, so find() returns only the date.
    changed.date_trans = shownDate(2006, 1, 2) + " 10:30";
    ASSERT_TRUE(store.save(changed).ok());

    const platform::SqlResult count = db().query("SELECT COUNT(*) AS n FROM pacs.tblTransaction");
    EXPECT_EQ(count.value(0, "n").toInt(), 1);
    const TransactionStore::Found found = store.find("502");
    ASSERT_TRUE(found.row);
    EXPECT_EQ(found.row->exam_id, "US9");
    EXPECT_EQ(found.row->date_trans, shownDate(2006, 1, 2));
}

TEST_P(TransactionStoreTest, InsertTakesTheDateAtTheStartOfTheDateBox)
{
    TransactionStore store(db());
    TransactionRow row = study("503");
    row.date_trans = shownDate(2005, 12, 25) + " 10:30";
    ASSERT_TRUE(store.save(row).ok());
    EXPECT_EQ(store.find("503").row->date_trans, shownDate(2005, 12, 25));
}

TEST_P(TransactionStoreTest, AnOrderDateThatIsNoDateIsNotSaved)
{
    TransactionStore store(db());
    TransactionRow row = study("504");
    row.date_trans = "tomorrow";
    const TransactionStore::Saved saved = store.save(row);
    EXPECT_FALSE(saved.ok());
    EXPECT_FALSE(saved.error.isEmpty());
    EXPECT_FALSE(store.find("504").row);
}

TEST_P(TransactionStoreTest, AValueTooLongForItsColumnFailsWithTheDatabasesDescription)
{
    TransactionStore store(db());
    TransactionRow row = study("505");
    // Forty characters exceed the file_no column. The save fails with the database's message and
    // no row is left behind.
    row.file_no = QString(40, QLatin1Char('F'));
    const TransactionStore::Saved saved = store.save(row);
    EXPECT_FALSE(saved.error.isEmpty());
    EXPECT_FALSE(store.find("505").row);
}

TEST_P(TransactionStoreTest, ANewStudyNeverTakesOverTheRowOfAnother)
{
    TransactionStore store(db());
    ASSERT_TRUE(store.save(study("506", "2.25.100")).ok());
    TransactionRow other = study("506", "2.25.200");
    other.hospnum = "H99";
    const TransactionStore::Saved saved = store.save(other);
    // otherStudy is set and the first study's hospital number and UID stay in the row.
    EXPECT_TRUE(saved.otherStudy);
    EXPECT_EQ(store.find("506").row->hospnum, "H77");
    EXPECT_EQ(store.find("506").row->StudyUID, "2.25.100");
}

TEST_P(TransactionStoreTest, ARowWithoutStudyUidTakesTheEditorsStudy)
{
    // A row inserted directly has no StudyUID, so the save adopts the editor's UID instead of
    // reporting another study.
    dbrows::insertTransaction(db(), {"507", "77", "H77"});
    TransactionStore store(db());
    ASSERT_TRUE(store.save(study("507", "2.25.300")).ok());
    EXPECT_EQ(store.find("507").row->StudyUID, "2.25.300");
}

TEST_P(TransactionStoreTest, AnAccessionNumberThatCannotNameAFolderIsNotSaved)
{
    TransactionStore store(db());
    // "../x" cannot serve as a folder name, so nothing reaches the table.
    EXPECT_FALSE(store.save(study("../x")).ok());
    const platform::SqlResult count = db().query("SELECT COUNT(*) AS n FROM pacs.tblTransaction");
    EXPECT_EQ(count.value(0, "n").toInt(), 0);
}

TEST_P(TransactionStoreTest, UnknownAccessionNumberIsNotFound)
{
    const TransactionStore::Found found = TransactionStore(db()).find("999");
    EXPECT_TRUE(found.error.isEmpty());
    EXPECT_FALSE(found.row);
}

TEST_P(TransactionStoreTest, EmptyCounterGivesOneAndKeepsOneRow)
{
    // An empty counter table gives 1 and is left with a single row holding 1.
    const TransactionStore::Drawn drawn = TransactionStore(db()).nextTransNo();
    EXPECT_TRUE(drawn.error.isEmpty()) << drawn.error.toStdString();
    EXPECT_EQ(drawn.number, "1");
    EXPECT_EQ(counterRows(), QVariantList {1});
}

TEST_P(TransactionStoreTest, CounterGivesTheNextNumberAndWritesItIntoEveryRow)
{
    // Both rows hold 41, so the draw gives 42 and writes 42 into both.
    setCounter({41, 41});
    const TransactionStore::Drawn drawn = TransactionStore(db()).nextTransNo();
    EXPECT_EQ(drawn.number, "42");
    EXPECT_EQ(counterRows(), (QVariantList {42, 42}));
}

TEST_P(TransactionStoreTest, CounterAtItsLimitGivesNothingAndChangesNothing)
{
    // At the limit the draw is refused with exhausted set, an empty number and the row unchanged.
    // The insert that follows checks that the connection was not left inside a transaction.
    setCounter({TransactionStore::kLargestTransNo});
    const TransactionStore::Drawn drawn = TransactionStore(db()).nextTransNo();
    EXPECT_TRUE(drawn.exhausted);
    EXPECT_TRUE(drawn.number.isEmpty());
    EXPECT_EQ(counterRows(), QVariantList {TransactionStore::kLargestTransNo});
    // The connection is left usable: no transaction stays open.
    EXPECT_TRUE(db().exec("INSERT INTO pacs.tblTransNo (trans_no) VALUES (?)", {3}).ok());
}

TEST_P(TransactionStoreTest, CounterGivesTheLargestNumberOnce)
{
    // Starting at one below the limit, the first draw returns the limit itself and the second is
    // refused.
    setCounter({TransactionStore::kLargestTransNo - 1});
    TransactionStore store(db());
    EXPECT_EQ(store.nextTransNo().number, QString::number(TransactionStore::kLargestTransNo));
    EXPECT_TRUE(store.nextTransNo().exhausted);
}

// Workers of the concurrency tests, each a process of its own with its own connection, as stations are; each
// prints one line per step.
class ConcurrentStations {
public:
    // The environment is copied into each process when it is set, so changing TV_STATION per loop
    // gives each worker its own station. TV_COUNTER_WHERE holds the database name for PostgreSQL
    // and the folder for SQLite.
    ConcurrentStations(const DbConfig& config, bool postgres, const char* worker, int workers, int steps)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TV_COUNTER_KIND", postgres ? "postgres" : "sqlite");
        env.insert("TV_COUNTER_WHERE", postgres ? config.database : config.folder);
        env.insert("TV_COUNTER_DRAWS", QString::number(steps));
        for (int i = 0; i < workers; ++i) {
            auto p = std::make_unique<QProcess>();
            env.insert("TV_STATION", QString::number(i));
            p->setProcessEnvironment(env);
            // The child is this executable filtered to one worker test; the extra flag is needed
            // because the worker names begin with DISABLED_.
            p->start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TransNoCounterWorker.") + worker, "--gtest_also_run_disabled_tests"});
            EXPECT_TRUE(p->waitForStarted());
            m_workers.push_back(std::move(p));
        }
    }

    // The lines of every worker that begin with the prefix, without it.
    QStringList lines(const QString& prefix)
    {
        QStringList found;
        for (auto& p : m_workers) {
            EXPECT_TRUE(p->waitForFinished(120000));
            m_out += QString::fromUtf8(p->readAllStandardOutput());
            // A failing worker's output and error stream are both printed to explain the failure.
            EXPECT_EQ(p->exitCode(), 0) << m_out.toStdString() << p->readAllStandardError().toStdString();
        }
        m_workers.clear();
        for (const QString& line : m_out.split('\n'))
            if (line.startsWith(prefix))
                found << line.mid(prefix.size()).trimmed();
        return found;
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_workers;
    QString m_out;
};

// Six workers draw 25 numbers each, giving 150 numbers that must all differ. Starting from an
// empty counter, its single row ends at 150.
TEST_P(TransactionStoreTest, ConcurrentDrawsNeverGiveANumberTwice)
{
    constexpr int kWorkers = 6;
    constexpr int kDraws = 25;
    ConcurrentStations stations(config(), isPostgres(), "DISABLED_Draw", kWorkers, kDraws);
    const QStringList numbers = stations.lines("drawn:");
    ASSERT_EQ(numbers.size(), kWorkers * kDraws);
    const QSet<QString> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), numbers.size()) << "a number was given out twice";
    EXPECT_EQ(counterRows(), QVariantList {kWorkers * kDraws});
}

// Stations saving the same new accession numbers at once, each for a study of its own: one wins each number, the
// others get the answer of a number in use, never the database's refusal.
TEST_P(TransactionStoreTest, TheLosersOfASimultaneousNewNumberAreToldAnotherStudyHasIt)
{
    // Four workers each save S1 to S40. Each number must be saved exactly once, and the other 3 ×
    // 40 = 120 attempts must report otherStudy rather than fail.
    constexpr int kWorkers = 4;
    constexpr int kNumbers = 40;
    ConcurrentStations stations(config(), isPostgres(), "DISABLED_SaveSameNumbers", kWorkers, kNumbers);
    const QStringList saved = stations.lines("saved:");
    EXPECT_EQ(stations.lines("failed:"), QStringList());
    EXPECT_EQ(saved.size(), kNumbers);
    EXPECT_EQ(QSet<QString>(saved.begin(), saved.end()).size(), kNumbers);
    EXPECT_EQ(stations.lines("other:").size(), (kWorkers - 1) * kNumbers);
}

TV_DB_TEST_SUITE(TransactionStoreTest);

// Rebuilds the parent's database settings in the child. PostgreSQL host, port and user come from
// TALVINOREX_TEST_PG_* variables inherited from the parent's environment.
DbConfig workerConfig()
{
    DbConfig config;
    const QString where = qEnvironmentVariable("TV_COUNTER_WHERE");
    if (qEnvironmentVariable("TV_COUNTER_KIND") == "postgres") {
        config.kind = DbConfig::Kind::Postgres;
        config.host = qEnvironmentVariable("TALVINOREX_TEST_PG_HOST");
        config.port = qEnvironmentVariableIntValue("TALVINOREX_TEST_PG_PORT");
        config.user = qEnvironmentVariable("TALVINOREX_TEST_PG_USER");
        config.database = where;
    } else {
        config.kind = DbConfig::Kind::Sqlite;
        config.folder = where;
    }
    return config;
}

// The workers of the concurrency tests, run in processes of their own; disabled in the ordinary run.
TEST(TransNoCounterWorker, DISABLED_Draw)
{
    QString error;
    // Each worker opens its own connection, so the draws compete like separate stations.
    auto db = platform::Database::open(workerConfig(), &error);
    ASSERT_TRUE(db) << error.toStdString();
    TransactionStore store(*db);
    const int draws = qEnvironmentVariableIntValue("TV_COUNTER_DRAWS");
    for (int i = 0; i < draws; ++i) {
        const TransactionStore::Drawn drawn = store.nextTransNo();
        ASSERT_TRUE(drawn.error.isEmpty()) << drawn.error.toStdString();
        // Each number goes on a line of its own with the "drawn:" prefix the parent searches for.
        std::cout << "drawn:" << drawn.number.toStdString() << std::endl;
    }
}

TEST(TransNoCounterWorker, DISABLED_SaveSameNumbers)
{
    QString error;
    auto db = platform::Database::open(workerConfig(), &error);
    ASSERT_TRUE(db) << error.toStdString();
    TransactionStore store(*db);
    const QString station = qEnvironmentVariable("TV_STATION");
    const int numbers = qEnvironmentVariableIntValue("TV_COUNTER_DRAWS");
    for (int i = 1; i <= numbers; ++i) {
        const QString transNo = QStringLiteral("S%1").arg(i);
        // The station number is appended to the UID, so each worker saves a different study under
        // the same accession number.
        const TransactionStore::Saved saved = store.save(study(transNo, QStringLiteral("2.25.%1%2").arg(i).arg(station)));
        // Each outcome gets its own prefix, and the parent counts lines by prefix.
        if (saved.otherStudy)
            std::cout << "other:" << transNo.toStdString() << std::endl;
        else if (saved.ok())
            std::cout << "saved:" << transNo.toStdString() << std::endl;
        else
            std::cout << "failed:" << saved.error.toStdString() << std::endl;
    }
}

}
