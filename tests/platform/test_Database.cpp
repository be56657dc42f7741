/*
 * Checks the platform Database. The parameterized suites run the same tests on each kind of
 * database the fixture provides, and isPostgres tells the server apart from the embedded files.
 * They cover schema re-creation, reopening, waiting on another station's write, the tables and
 * columns statements name, case-blind patterns, bound values, NULL, column name case, dates,
 * transactions, generated row numbers, length and uniqueness limits, defaults, errors and prepared
 * statements. The SQLite tests then check index plans and that files which are not the program's
 * are refused and left untouched. The server-only tests cut a connection and bring older indexes
 * up to date. Every statement returns a SqlResult that is read by row and column name.
 */
#include "support/DbFixture.h"
#include "support/QtPrint.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <thread>

using platform::SqlResult;

class DatabaseTest : public DbFixture { };
TV_DB_TEST_SUITE(DatabaseTest);

TEST_P(DatabaseTest, SchemaCanBeCreatedAgainWithoutLosingRows)
{
    dbrows::insertExam(db(), "US1", "ABDOMEN", "US");
    // Applying the schema twice over an existing row must neither fail nor drop that row, so
    // createSchema can be applied to a database that already holds data.
    ASSERT_EQ(db().createSchema(), "");
    ASSERT_EQ(db().createSchema(), "");
    const SqlResult r = db().query("SELECT exam_name FROM pacs.tblExam WHERE exam_id = ?", {"US1"});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.text(0, "exam_name"), "ABDOMEN");
}

TEST_P(DatabaseTest, ReopeningTheSameDatabaseKeepsItsRows)
{
    dbrows::insertExam(db(), "US1", "ABDOMEN", "US");
    QString error;
    // A second, separate Database on the same config sees the row the first one wrote.
    auto second = platform::Database::open(config(), &error);
    ASSERT_TRUE(second) << error.toStdString();
    ASSERT_EQ(second->createSchema(), "");
    const SqlResult r = second->query("SELECT exam_id FROM pacs.tblExam");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.rows.size(), 1);
}

// Another station's write that outlasts a few slow commits is waited for, not reported as a failure.
TEST_P(DatabaseTest, AWriteWaitsForAnotherStationsLongWriteToEnd)
{
    dbrows::insertExam(db(), "US1", "ABDOMEN", "US");
    std::promise<bool> holding;
    // The other station runs on its own thread with its own connection. config is copied into the
    // lambda so that the thread never calls the fixture.
    std::thread other([&, config = config()] {
        QString error;
        auto station = platform::Database::open(config, &error);
        // held is true only if the station opened, began a transaction and updated the row, and so
        // now holds the write on that row.
        const bool held = station && station->begin().isEmpty()
            && station->exec("UPDATE pacs.tblExam SET exam_name = ? WHERE exam_id = ?", {"PELVIS", "US1"}).ok();
        // The promise lets the main thread start its own write only once the other one is held.
        holding.set_value(held);
        if (!held)
            return;
        // The write is held for 6 s, so the main write must wait through several slow commits'
        // worth of time.
        std::this_thread::sleep_for(std::chrono::seconds(6));
        EXPECT_EQ(station->commit(), "");
    });
    // If the other station could not begin, the thread is joined before FAIL returns, so no
    // joinable thread is destroyed.
    if (!holding.get_future().get()) {
        other.join();
        FAIL() << "the other station could not begin its write";
    }

    // This update blocks until the other station commits. It must then succeed, and as the later
    // write its CHEST replaces PELVIS.
    const SqlResult mine = db().exec("UPDATE pacs.tblExam SET exam_name = ? WHERE exam_id = ?", {"CHEST", "US1"});
    // Joined before any assert, since a failed ASSERT would return with the thread still joinable.
    other.join();
    ASSERT_TRUE(mine.ok()) << mine.error.toStdString();
    EXPECT_EQ(db().query("SELECT exam_name FROM pacs.tblExam").text(0, "exam_name"), "CHEST");
}

// Every table and column the workstation's statements name.
struct TableColumns {
    // One table, named with its schema, and the comma-separated columns of it that must exist.
    const char* table;
    const char* columns;
};

class DatabaseTableTest : public DbFixture { };
TV_DB_TEST_SUITE(DatabaseTableTest);

TEST_P(DatabaseTableTest, EveryNamedTableAndColumnExists)
{
    const TableColumns tables[] = {
        {"pacs.tblTransaction",
            "trans_id, trans_no, patient_id, hospnum, RevenueID, file_no, exam_id, refdoc_id, radiologist_id, "
            "technologist_id, by_trans, date_trans, StudyUID, interpretation, by_interpret, date_interpret"},
        {"pacs.tblTransNo", "trans_no"},
        {"pacs.tblFile", "file_id, trans_no, server_name, server_folder, filedir, filename, compname, user_id"},
        {"pacs.tblPatient",
            "patient_id, name_last, name_first, name_middle, date_birth, sex_type, by_created, by_updated, "
            "date_updated"},
        {"pacs.tblExam", "exam_id, exam_name, modality_code"},
        {"pacs.tblTechnologist", "technologist_id, name_last, name_first, name_middle"},
        {"pacs.tblDoctor", "doctor_id, name_last, name_first, name_middle, radiologist"},
        {"pacs.tblExamCode", "examcode_id, exam_id, examcode, radiologist_id, by_created, by_updated, date_updated"},
        {"pacs.tblUser", "employee_code, name_last, name_first, name_middle, dept_code, password_hash, active"},
        {"build_file.tbcoDoctor", "DoctorID, LastName, FirstName, MiddleName, Status, Radiologist, UserID"},
        {"build_file.tbcoxrayExam", "exam_id, exam_name"},
        {"patient_data.tbMaster", "HospNum, IdNum, LastName, FirstName, MiddleName, BirthDate, sex"},
        {"patient_data.tbPatient", "HospNum, AdmDate, RoomID, DcrDate"},
        {"patient_data.tbOutPatient", "HospNum, AdmDate, BillingDate"},
    };
    for (const TableColumns& t : tables) {
        // WHERE 1 = 0 returns no rows but still needs each named table and column to resolve, so
        // an error here names the missing one.
        const SqlResult r = db().query(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(t.columns, t.table));
        EXPECT_TRUE(r.ok()) << t.table << ": " << r.error.toStdString();
    }
}

// A plain prefix is matched as the range of the texts that begin with it, a pattern with other wildcards by
// LIKE: both find the same names on both kinds of database, letters beyond ASCII and beyond 16 bits included.
TEST_P(DatabaseTest, CaseBlindPatternsMatchTheSameNamesAsPrefixesOrPatterns)
{
    // A letter outside the 16-bit range, held in QString as a surrogate pair.
    const QString beyond16Bits = QString::fromUcs4(U"SMI\U0001D538");
    const QStringList names = {"SMITH", "SMI", "SMJ", "SM", "ÑAÑEZ", "O\\BRIEN", beyond16Bits};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(db().exec("INSERT INTO pacs.tblPatient (patient_id, name_last) VALUES (?, ?)",
                            {QString::number(i), names[i]})
                        .ok());
    // A row with a NULL name, which no pattern may match.
    ASSERT_TRUE(db().exec("INSERT INTO pacs.tblPatient (patient_id) VALUES ('none')").ok());
    // smi% and SMI% are plain prefixes matched without regard to case. o\% finds O\BRIEN, so a
    // backslash is an ordinary character. sm_% goes by LIKE and needs a third letter, so SM is
    // left out. smi without a wildcard finds only SMI.
    const struct {
        const char* pattern;
        QStringList matched;
    } cases[] = {
        {"smi%", {"SMI", "SMITH", beyond16Bits}},
        {"SMI%", {"SMI", "SMITH", beyond16Bits}},
        {"ñañ%", {"ÑAÑEZ"}},
        {"o\\%", {"O\\BRIEN"}},
        {"sm_%", {"SMI", "SMITH", "SMJ", beyond16Bits}},
        {"smi", {"SMI"}},
        {"%th", {"SMITH"}},
        {"x%", {}},
    };
    for (const auto& c : cases) {
        // caseBlindLike gives an SQL condition on the column and the values it binds, and both are
        // handed to query as they are.
        const platform::SqlCondition match = db().caseBlindLike("name_last", QString::fromUtf8(c.pattern));
        const SqlResult r = db().query("SELECT name_last FROM pacs.tblPatient WHERE " + match.sql, match.values);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        QStringList found;
        for (int i = 0; i < r.rows.size(); ++i)
            found << r.text(i, "name_last");
        // Both sides are sorted, since the query has no ORDER BY.
        found.sort();
        QStringList expected = c.matched;
        expected.sort();
        EXPECT_EQ(found, expected) << c.pattern;
    }
}

TEST_P(DatabaseTest, ApostrophesAndLineBreaksPassAsBoundValues)
{
    // Quotes, a line break and text that reads like SQL. Bound as a value, it must be stored and
    // found exactly as it is, and the table it names must still exist.
    const QString text = "O'BRIEN's \"result\";\r\nDROP TABLE pacs.tblExam; --";
    dbrows::insertTransaction(db(), {"1", "", "H1"});
    ASSERT_TRUE(db().exec("UPDATE pacs.tblTransaction SET interpretation = ? WHERE trans_no = ?", {text, "1"}).ok());

    const SqlResult r = db().query("SELECT interpretation FROM pacs.tblTransaction WHERE interpretation = ?", {text});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.text(0, "interpretation"), text);
    EXPECT_TRUE(db().query("SELECT exam_id FROM pacs.tblExam").ok());
}

TEST_P(DatabaseTest, NullStaysDistinctFromEmptyText)
{
    dbrows::insertTransaction(db(), {"1", "", "H1"});
    // The second study stores an empty interpretation and the first stores none at all, so only
    // the first is NULL.
    dbrows::insertTransaction(db(), {"2", "", "H2", "US", "", QDate::currentDate(), "", QString("")});

    const SqlResult r = db().query("SELECT trans_no, interpretation FROM pacs.tblTransaction "
                                   "WHERE interpretation IS NULL");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.text(0, "trans_no"), "1");
    // value() keeps NULL apart, while text() gives an empty string for it.
    EXPECT_TRUE(r.value(0, "interpretation").isNull());
    EXPECT_EQ(r.text(0, "interpretation"), "");
}

TEST_P(DatabaseTest, ColumnNamesMatchWithoutRegardToLetterCase)
{
    dbrows::insertTransaction(db(), {"7", "", "H1", "CT"});
    // Column lookups ignore letter case, for a column's own name and for an alias alike.
    const SqlResult r = db().query("SELECT RevenueID, trans_no AS TransNo FROM pacs.tblTransaction");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.text(0, "revenueid"), "CT");
    EXPECT_EQ(r.text(0, "TRANSNO"), "7");
}

TEST_P(DatabaseTest, DatesComeBackAsTheSameDay)
{
    const QDate day(2005, 12, 25);
    dbrows::insertTransaction(db(), {"1", "", "H1", "US", "", day});
    // The day is bound as a QDate, and it must both match and come back as the same day.
    const SqlResult r = db().query("SELECT date_trans FROM pacs.tblTransaction WHERE date_trans = ?", {day});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.value(0, "date_trans").toDate(), day);
}

TEST_P(DatabaseTest, RolledBackWorkIsGoneAndCommittedWorkStays)
{
    ASSERT_EQ(db().begin(), "");
    dbrows::insertExam(db(), "A", "ROLLED BACK", "US");
    // The rolled-back exam A must be gone, leaving only B.
    db().rollback();

    ASSERT_EQ(db().begin(), "");
    dbrows::insertExam(db(), "B", "COMMITTED", "US");
    ASSERT_EQ(db().commit(), "");

    const SqlResult r = db().query("SELECT exam_id FROM pacs.tblExam ORDER BY exam_id");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.text(0, "exam_id"), "B");
}

TEST_P(DatabaseTest, RowNumbersAreMadeByTheDatabase)
{
    // insertTransaction gives back the row number the database made, and a later row gets a larger
    // one.
    const qlonglong first = dbrows::insertTransaction(db(), {"1", "", "H1"});
    const qlonglong second = dbrows::insertTransaction(db(), {"2", "", "H1"});
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);

    // examcode_id is left out here, so the database must fill it.
    ASSERT_TRUE(db().exec("INSERT INTO pacs.tblExamCode (exam_id, examcode) VALUES (?, ?)", {"US1", "NORMAL"}).ok());
    const SqlResult r = db().query("SELECT examcode_id FROM pacs.tblExamCode");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_GT(r.value(0, "examcode_id").toLongLong(), 0);
}

TEST_P(DatabaseTest, AValueLongerThanItsColumnIsRefusedOnEveryKind)
{
    // file_no holds at most 15 characters on each kind: 16 is refused and 15 accepted, although
    // SQLite by itself does not enforce a declared text length.
    const SqlResult tooLong =
        db().exec("INSERT INTO pacs.tblTransaction (trans_no, file_no) VALUES (?, ?)", {"1", QString(16, 'F')});
    EXPECT_FALSE(tooLong.ok());
    EXPECT_TRUE(
        db().exec("INSERT INTO pacs.tblTransaction (trans_no, file_no) VALUES (?, ?)", {"1", QString(15, 'F')}).ok());
}

TEST_P(DatabaseTest, AnAccessionNumberIsStoredOnce)
{
    dbrows::insertTransaction(db(), {"1", "", "H1"});
    // A second study with trans_no 1 is refused.
    EXPECT_FALSE(db().exec("INSERT INTO pacs.tblTransaction (trans_no) VALUES (?)", {"1"}).ok());
}

TEST_P(DatabaseTest, ADoctorFromTheWorklistGetsTheTableDefaults)
{
    // Status and Radiologist are left out, so the table's defaults A and N fill them.
    ASSERT_TRUE(db().exec("INSERT INTO build_file.tbcoDoctor (DoctorID, LastName, FirstName, MiddleName) "
                          "VALUES (?, ?, ?, ?)",
                        {"77", "HOUSE", "GREGORY", ""})
                    .ok());
    const SqlResult r = db().query("SELECT Status, Radiologist FROM build_file.tbcoDoctor WHERE DoctorID = ?", {"77"});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.text(0, "Status"), "A");
    EXPECT_EQ(r.text(0, "Radiologist"), "N");
}

TEST_P(DatabaseTest, AFailingStatementReportsItsDescription)
{
    const SqlResult r = db().query("SELECT no_such_column FROM pacs.tblTransaction");
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error.isEmpty());
}

TEST_P(DatabaseTest, APreparedStatementRunsOnceForEachSetOfValuesAndReportsARefusedOne)
{
    QString error;
    // prepare gives null and sets error where the statement cannot be prepared.
    const auto insert = db().prepare("INSERT INTO pacs.tblTransaction (trans_no, file_no) VALUES (?, ?)", &error);
    ASSERT_TRUE(insert) << error.toStdString();
    EXPECT_TRUE(insert->exec({"1", "F1"}).ok());
    EXPECT_TRUE(insert->exec({"2", "F2"}).ok());
    // The third set is too long for file_no. It reports an error, and the two sets before it stay
    // written.
    EXPECT_FALSE(insert->exec({"3", QString(16, 'F')}).error.isEmpty());
    const SqlResult r = db().query("SELECT trans_no, file_no FROM pacs.tblTransaction ORDER BY trans_no");
    ASSERT_EQ(r.rows.size(), 2);
    // Rows are ordered by trans_no, so row 1 is the second insert.
    EXPECT_EQ(r.text(1, "file_no"), "F2");

    // A statement naming a missing table fails at prepare rather than at exec.
    EXPECT_FALSE(db().prepare("INSERT INTO pacs.no_such_table (a) VALUES (?)", &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

// The shipped figures must lead the planner to the indexes even while the tables are empty, or a name search walks
// every study of the modality.
void expectPrefixesUseTheirIndexes(platform::Database& db)
{
    // Each plan is a FROM clause, a name column, and the index that a case-blind prefix on that
    // column must use.
    struct Plan {
        const char* from;
        const char* column;
        const char* index;
    };
    const Plan plans[] = {
        {"pacs.tblTransaction t JOIN pacs.tblPatient p ON p.patient_id = t.patient_id", "p.name_last",
            "ixPatientLastNameFoldedKey"},
        {"pacs.tblTransaction t JOIN patient_data.tbMaster p ON p.HospNum = t.hospnum", "p.LastName",
            "ixMasterLastNameFoldedKey"},
        {"pacs.tblTransaction t", "t.trans_no", "ixTransactionNoFolded"},
    };
    for (const Plan& p : plans) {
        const platform::SqlCondition match = db.caseBlindLike(p.column, "Smi%");
        // EXPLAIN QUERY PLAN lists the planner's steps in its detail column. The modality value is
        // bound first and the condition's values after it, in the order of their placeholders.
        const SqlResult r = db.query(QStringLiteral("EXPLAIN QUERY PLAN SELECT t.trans_id FROM %1 "
                                                    "WHERE t.RevenueID = ? AND %2")
                                         .arg(p.from, match.sql),
            QVariantList {"US"} << match.values);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        QString steps;
        for (int i = 0; i < r.rows.size(); ++i)
            steps += r.text(i, "detail") + "\n";
        // The joined steps must name the index; if they do not, the planner chose another path.
        EXPECT_TRUE(steps.contains(p.index)) << steps.toStdString();
    }
}

std::unique_ptr<platform::Database> openFolder(const QString& folder)
{
    // Only the folder is set, which opens the embedded database files kept in it. The result is
    // null on failure, with the error printed.
    platform::DbConfig config;
    config.folder = folder;
    QString error;
    auto db = platform::Database::open(config, &error);
    EXPECT_TRUE(db) << error.toStdString();
    return db;
}

}

// The embedded files carry no statistics of their own.
TEST(DatabaseSqlitePlans, NameAndAccessionPrefixesUseTheirIndexes)
{
    QTemporaryDir dir;
    auto db = openFolder(dir.path());
    ASSERT_TRUE(db);
    expectPrefixesUseTheirIndexes(*db);
}

// A file made before the name indexes held the patient's key gets them, and their figures, when it is opened.
TEST(DatabaseSqlitePlans, AnOlderFileGetsTheKeyedNameIndexesAndTheirFigures)
{
    QTemporaryDir dir;
    {
        // The first open makes the files. They are then set back to the older, unkeyed indexes
        // without their figures, and closed when the inner scope ends.
        auto db = openFolder(dir.path());
        ASSERT_TRUE(db);
        for (const char* older : {"DROP INDEX pacs.ixPatientLastNameFoldedKey",
                 "CREATE INDEX pacs.ixPatientLastNameFolded ON tblPatient (unicode_lower(name_last))",
                 "DELETE FROM pacs.sqlite_stat1 WHERE idx = 'ixPatientLastNameFoldedKey'",
                 "DROP INDEX patient_data.ixMasterLastNameFoldedKey",
                 "CREATE INDEX patient_data.ixMasterLastNameFolded ON tbMaster (unicode_lower(LastName))",
                 "DELETE FROM patient_data.sqlite_stat1 WHERE idx = 'ixMasterLastNameFoldedKey'"})
            ASSERT_TRUE(db->exec(older).ok()) << older;
    }
    // Opening again must replace the older indexes with the keyed ones and restore their figures.
    auto db = openFolder(dir.path());
    ASSERT_TRUE(db);
    expectPrefixesUseTheirIndexes(*db);
    const SqlResult left =
        db->query("SELECT name FROM pacs.sqlite_master WHERE name = 'ixPatientLastNameFolded' UNION ALL "
                  "SELECT name FROM patient_data.sqlite_master WHERE name = 'ixMasterLastNameFolded'");
    // No older index may be left in either file.
    EXPECT_TRUE(left.ok() && left.empty());
    const SqlResult figures =
        db->query("SELECT stat FROM pacs.sqlite_stat1 WHERE idx = 'ixPatientLastNameFoldedKey' UNION ALL "
                  "SELECT stat FROM patient_data.sqlite_stat1 WHERE idx = 'ixMasterLastNameFoldedKey'");
    // One row of figures for each keyed index.
    EXPECT_EQ(figures.rows.size(), 2);
}

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // An empty array where the file cannot be opened, so a missing file compares equal to an empty
    // one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A database file of another program: SQLite, but none of our tables.
void writeOtherProgramsFile(const QString& path)
{
    {
        // A named connection, so the default connection is left alone. removeDatabase comes after
        // the inner scope so that no handle to it is still alive.
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "other-program");
        c.setDatabaseName(path);
        ASSERT_TRUE(c.open());
        QSqlQuery(c).exec("CREATE TABLE notes (line TEXT)");
        c.close();
    }
    QSqlDatabase::removeDatabase("other-program");
}

// The station's own file with the page of its table list overwritten.
void writeMalformedFile(const QString& folder, const QString& path)
{
    // The temporary Database is destroyed at the end of this statement, which closes the files
    // before their bytes are read.
    ASSERT_TRUE(openFolder(folder));
    QByteArray bytes = fileBytes(path);
    ASSERT_GT(bytes.size(), 4096);
    // The 100-byte SQLite file header is kept, and the rest of the first 4096 bytes is
    // overwritten.
    for (int i = 100; i < 4096; ++i)
        bytes[i] = char(0xa5);
    writeBytes(path, bytes);
}

}

// Only a missing file is made: a station file that is there but not the program's (emptied, overwritten, another
// program's, damaged) stops the open with its name and is left as it was, so its studies and counter stay.
TEST(DatabaseSqliteFiles, AFileThatIsThereButNotTheProgramsIsRefusedByName)
{
    // Each kind of damage is tried on each of the two table files. The error must carry the file's
    // full path, and the file must keep its bytes.
    const struct {
        const char* what;
        std::function<void(const QString& folder, const QString& file)> make;
    } cases[] = {
        {"zero bytes", [](const QString&, const QString& file) { writeBytes(file, {}); }},
        {"text", [](const QString&, const QString& file) { writeBytes(file, "patients: see the paper list\n"); }},
        {"another program's", [](const QString&, const QString& file) { writeOtherProgramsFile(file); }},
        {"malformed", writeMalformedFile},
    };
    for (const auto& c : cases) {
        for (const char* name : {"pacs.db", "patient_data.db"}) {
            QTemporaryDir dir;
            const QString file = dir.filePath(name);
            // In the malformed case, make opens the folder first, so the other files exist and
            // only this one is bad.
            c.make(dir.path(), file);
            const QByteArray before = fileBytes(file);
            platform::DbConfig config;
            config.folder = dir.path();
            QString error;
            EXPECT_FALSE(platform::Database::open(config, &error)) << c.what << " " << name;
            EXPECT_TRUE(error.contains(file)) << c.what << ": " << error.toStdString();
            EXPECT_EQ(fileBytes(file), before) << c.what << " " << name;
        }
    }
}

// The main file holds no table, but a damaged one fails the open under its own name, not that of a whole file.
TEST(DatabaseSqliteFiles, ADamagedMainFileIsRefusedByItsOwnName)
{
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"text", "patients: see the paper list\n"},
        {"a cut header", QByteArray("SQLite format 3\0", 16) + QByteArray(84, char(0xa5))},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        // A full set of files is made first, so that only the main file is damaged.
        ASSERT_TRUE(openFolder(dir.path()));
        const QString file = dir.filePath("station.db");
        writeBytes(file, c.bytes);
        platform::DbConfig config;
        config.folder = dir.path();
        QString error;
        EXPECT_FALSE(platform::Database::open(config, &error)) << c.what;
        EXPECT_TRUE(error.contains(file)) << c.what << ": " << error.toStdString();
        // The error must not name pacs.db, which is intact.
        EXPECT_FALSE(error.contains("pacs.db")) << c.what << ": " << error.toStdString();
        EXPECT_EQ(fileBytes(file), c.bytes) << c.what;
    }
}

// The server ends this connection's session, as an administrator or a server restart does.
void cutConnection(platform::Database& db, const platform::DbConfig& config)
{
    // The server process id of this connection.
    const SqlResult pid = db.query("SELECT pg_backend_pid() AS pid");
    ASSERT_TRUE(pid.ok()) << pid.error.toStdString();
    QString error;
    // A second connection does the terminating, since the first one is the connection being cut.
    const auto other = platform::Database::open(config, &error);
    ASSERT_TRUE(other) << error.toStdString();
    const SqlResult cut = other->query("SELECT pg_terminate_backend(?)", {pid.value(0, "pid")});
    ASSERT_TRUE(cut.ok()) << cut.error.toStdString();
}

TEST_P(DatabaseTest, AConnectionCutByTheServerIsOpenedAgainAfterTheFailureIsReported)
{
    if (!isPostgres())
        GTEST_SKIP() << "an embedded database has no connection to lose";
    ASSERT_NO_FATAL_FAILURE(cutConnection(db(), config()));

    const SqlResult failed = db().exec(
        "INSERT INTO pacs.tblExam (exam_id, exam_name, modality_code) VALUES (?, ?, ?)", {"US1", "ABDOMEN", "US"});
    EXPECT_FALSE(failed.ok());
    // The failing statement reports that the connection was opened again. It is not rerun on the
    // new connection, so US1 must be absent below.
    EXPECT_TRUE(failed.error.contains("opened again")) << failed.error.toStdString();

    const SqlResult next = db().exec(
        "INSERT INTO pacs.tblExam (exam_id, exam_name, modality_code) VALUES (?, ?, ?)", {"US2", "PELVIS", "US"});
    // The next statement runs on the reopened connection and succeeds.
    ASSERT_TRUE(next.ok()) << next.error.toStdString();
    const SqlResult exams = db().query("SELECT exam_id FROM pacs.tblExam");
    ASSERT_EQ(exams.rows.size(), 1);
    EXPECT_EQ(exams.text(0, "exam_id"), "US2");

    // A statement that is refused on a live connection keeps that connection.
    const SqlResult before = db().query("SELECT pg_backend_pid() AS pid");
    EXPECT_FALSE(db().query("SELECT no_such_column FROM pacs.tblExam").ok());
    // The same server process id shows that no reconnect happened.
    EXPECT_EQ(db().query("SELECT pg_backend_pid() AS pid").value(0, "pid"), before.value(0, "pid"));
}

TEST_P(DatabaseTest, AConnectionCutInsideATransactionLeavesNoHalfOfItWritten)
{
    if (!isPostgres())
        GTEST_SKIP() << "an embedded database has no connection to lose";
    ASSERT_EQ(db().begin(), "");
    ASSERT_TRUE(
        db().exec("INSERT INTO pacs.tblExam (exam_id, exam_name, modality_code) VALUES ('US1', 'A', 'US')").ok());
    // The cut drops the server's open transaction, and US1 with it.
    ASSERT_NO_FATAL_FAILURE(cutConnection(db(), config()));

    // Every later statement of the transaction fails: none runs on its own on a new connection.
    EXPECT_FALSE(
        db().exec("INSERT INTO pacs.tblExam (exam_id, exam_name, modality_code) VALUES ('US2', 'B', 'US')").ok());
    EXPECT_FALSE(
        db().exec("INSERT INTO pacs.tblExam (exam_id, exam_name, modality_code) VALUES ('US3', 'C', 'US')").ok());
    // The rollback says the connection was opened again, so the caller can add it to the failure it reports.
    const QString note = db().rollback();
    EXPECT_TRUE(note.contains("opened again")) << note.toStdString();

    const SqlResult exams = db().query("SELECT exam_id FROM pacs.tblExam");
    ASSERT_TRUE(exams.ok()) << exams.error.toStdString();
    // Neither US1 from before the cut nor either statement after it was written.
    EXPECT_TRUE(exams.empty());
}

// A server database made before the study list read a day's or a patient's studies from the index alone gets the
// covering indexes, in place of those they replace, when its schema is applied again.
TEST_P(DatabaseTest, AnOlderServerDatabaseGetsTheCoveringStudyIndexes)
{
    if (!isPostgres())
        GTEST_SKIP() << "the embedded files keep their indexes";
    // Sets the database back to the older indexes, then applies the schema again.
    for (const char* older : {"DROP INDEX pacs.ixTransactionModalityDateId",
             "DROP INDEX pacs.ixTransactionPatientModalityId", "DROP INDEX pacs.ixTransactionHospNumModalityId",
             "CREATE INDEX ixTransactionModalityDate ON pacs.tblTransaction (RevenueID, date_trans)",
             "CREATE INDEX ixTransactionPatient ON pacs.tblTransaction (patient_id)",
             "CREATE INDEX ixTransactionHospNum ON pacs.tblTransaction (hospnum)"})
        ASSERT_TRUE(db().exec(older).ok()) << older;
    ASSERT_EQ(db().createSchema(), "");

    // The study's patient and modality indexes, old and new; the others keep their names.
    const SqlResult r = db().query("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = 'pacs' "
                                   "AND tablename = 'tbltransaction' AND indexname ~ '(modality|patient|hospnum)' "
                                   "ORDER BY indexname COLLATE \"C\"");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    QStringList indexes;
    for (int i = 0; i < r.rows.size(); ++i)
        indexes << r.text(i, "indexname") + ": " + r.text(i, "indexdef").section(" USING ", 1);
    const QStringList expected = {
        "ixtransactionhospnummodalityid: btree (hospnum, revenueid, trans_id)",
        "ixtransactionmodalitydateid: btree (revenueid, date_trans, trans_id)",
        "ixtransactionpatientmodalityid: btree (patient_id, revenueid, trans_id)",
    };
    // Only the three covering indexes, each ending in trans_id, remain, and the older ones are
    // gone.
    EXPECT_EQ(indexes, expected);
}
