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
    QVariantList counterRows()
    {
        const platform::SqlResult r = db().query("SELECT trans_no FROM pacs.tblTransNo");
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        QVariantList values;
        for (const QVariantList& row : r.rows)
            values << row[0].toInt();
        return values;
    }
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
    EXPECT_TRUE(r.value(0, "interpretation").isNull());
}

TEST_P(TransactionStoreTest, SavingTheSameStudyAgainUpdatesItsRow)
{
    TransactionStore store(db());
    ASSERT_TRUE(store.save(study("502")).ok());
    TransactionRow changed = study("502");
    changed.exam_id = "US9";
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
    EXPECT_TRUE(saved.otherStudy);
    EXPECT_EQ(store.find("506").row->hospnum, "H77");
    EXPECT_EQ(store.find("506").row->StudyUID, "2.25.100");
}

TEST_P(TransactionStoreTest, ARowWithoutStudyUidTakesTheEditorsStudy)
{
    dbrows::insertTransaction(db(), {"507", "77", "H77"});
    TransactionStore store(db());
    ASSERT_TRUE(store.save(study("507", "2.25.300")).ok());
    EXPECT_EQ(store.find("507").row->StudyUID, "2.25.300");
}

TEST_P(TransactionStoreTest, AnAccessionNumberThatCannotNameAFolderIsNotSaved)
{
    TransactionStore store(db());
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
    const TransactionStore::Drawn drawn = TransactionStore(db()).nextTransNo();
    EXPECT_TRUE(drawn.error.isEmpty()) << drawn.error.toStdString();
    EXPECT_EQ(drawn.number, "1");
    EXPECT_EQ(counterRows(), QVariantList {1});
}

TEST_P(TransactionStoreTest, CounterGivesTheNextNumberAndWritesItIntoEveryRow)
{
    setCounter({41, 41});
    const TransactionStore::Drawn drawn = TransactionStore(db()).nextTransNo();
    EXPECT_EQ(drawn.number, "42");
    EXPECT_EQ(counterRows(), (QVariantList {42, 42}));
}

TEST_P(TransactionStoreTest, CounterAtItsLimitGivesNothingAndChangesNothing)
{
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
    setCounter({TransactionStore::kLargestTransNo - 1});
    TransactionStore store(db());
    EXPECT_EQ(store.nextTransNo().number, QString::number(TransactionStore::kLargestTransNo));
    EXPECT_TRUE(store.nextTransNo().exhausted);
}

// Several workstations draw at once: each is a process of its own with its own connection.
TEST_P(TransactionStoreTest, ConcurrentDrawsNeverGiveANumberTwice)
{
    constexpr int kWorkers = 6;
    constexpr int kDraws = 25;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TV_COUNTER_KIND", isPostgres() ? "postgres" : "sqlite");
    env.insert("TV_COUNTER_WHERE", isPostgres() ? config().database : config().folder);
    env.insert("TV_COUNTER_DRAWS", QString::number(kDraws));

    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < kWorkers; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(),
            {"--gtest_filter=TransNoCounterWorker.DISABLED_Draw", "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(p->waitForStarted());
        workers.push_back(std::move(p));
    }

    QStringList numbers;
    for (auto& p : workers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        EXPECT_EQ(p->exitCode(), 0) << out.toStdString() << p->readAllStandardError().toStdString();
        for (const QString& line : out.split('\n'))
            if (line.startsWith("drawn:"))
                numbers << line.mid(6).trimmed();
    }
    ASSERT_EQ(numbers.size(), kWorkers * kDraws);
    const QSet<QString> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), numbers.size()) << "a number was given out twice";
    EXPECT_EQ(counterRows(), QVariantList {kWorkers * kDraws});
}

TV_DB_TEST_SUITE(TransactionStoreTest);

// The worker of the concurrency test, run in a process of its own; disabled in the ordinary run.
TEST(TransNoCounterWorker, DISABLED_Draw)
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
    QString error;
    auto db = platform::Database::open(config, &error);
    ASSERT_TRUE(db) << error.toStdString();
    TransactionStore store(*db);
    const int draws = qEnvironmentVariableIntValue("TV_COUNTER_DRAWS");
    for (int i = 0; i < draws; ++i) {
        const TransactionStore::Drawn drawn = store.nextTransNo();
        ASSERT_TRUE(drawn.error.isEmpty()) << drawn.error.toStdString();
        std::cout << "drawn:" << drawn.number.toStdString() << std::endl;
    }
}

}
