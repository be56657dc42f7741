/*
 * Gives each parameterised database test its own empty database and gives the tests helpers that
 * insert rows. SetUp picks the backend from the test parameter: for SQLite it opens a database in
 * a new temporary folder, and for PostgreSQL it connects to the server's maintenance database,
 * creates a uniquely named database, opens it and creates the schema. TearDown closes the test's
 * connection before it drops that database, then removes any temporary folder. The dbrows helpers
 * bind null Qt values as SQL NULL and report any refused statement as a failure of the running
 * test.
 */
#include "support/DbFixture.h"

#include <QUuid>

using platform::Database;
using platform::DbConfig;

namespace {

// The server's maintenance database, from which test databases are created and dropped.
std::unique_ptr<Database> openServer(const DbConfig& testConfig, QString* error)
{
    // The copy keeps the test's host, port and user and changes only the database name, so the
    // connection reaches the same server.
    DbConfig admin = testConfig;
    admin.database = QStringLiteral("postgres");
    return Database::open(admin, error);
}

}

std::string dbKindName(const ::testing::TestParamInfo<DbConfig::Kind>& info)
{
    // The name becomes the suffix of each instantiated test, so the same test shows up once as
    // .../Sqlite and once as .../Postgres.
    return info.param == DbConfig::Kind::Postgres ? "Postgres" : "Sqlite";
}

// GoogleTest calls this overload when it prints the parameter, for example in failure messages,
// instead of showing the enum's raw bytes.
void platform::PrintTo(DbConfig::Kind kind, std::ostream* os)
{
    *os << (kind == DbConfig::Kind::Postgres ? "PostgreSQL" : "SQLite");
}

void DbFixture::SetUp()
{
    QString error;
    if (GetParam() == DbConfig::Kind::Sqlite) {
        m_folder = std::make_unique<QTemporaryDir>();
        // Each ASSERT_ here returns from SetUp at once, so m_db stays null when the folder or the
        // open fails.
        ASSERT_TRUE(m_folder->isValid());
        m_config.kind = DbConfig::Kind::Sqlite;
        m_config.folder = m_folder->path();
        m_db = Database::open(m_config, &error);
        ASSERT_TRUE(m_db) << error.toStdString();
        return;
    }

    // These variables must all be set and non-empty; an unset one fails the PostgreSQL run of
    // every test rather than skipping it.
    const QByteArray host = qgetenv("TALVINOREX_TEST_PG_HOST");
    const QByteArray port = qgetenv("TALVINOREX_TEST_PG_PORT");
    const QByteArray user = qgetenv("TALVINOREX_TEST_PG_USER");
    if (host.isEmpty() || port.isEmpty() || user.isEmpty())
        FAIL() << "No PostgreSQL test server: TALVINOREX_TEST_PG_HOST, _PORT and _USER are not set; "
                  "run through scripts/test";

    m_config.kind = DbConfig::Kind::Postgres;
    m_config.host = QString::fromLocal8Bit(host);
    m_config.port = port.toInt();
    m_config.user = QString::fromLocal8Bit(user);
    // Id128 gives 32 hex digits with no braces or dashes, so the whole name (7 + 32 = 39
    // characters) is a plain unquoted identifier within PostgreSQL's 63-byte limit.
    m_config.database = QStringLiteral("tvtest_") + QUuid::createUuid().toString(QUuid::Id128);

    auto server = openServer(m_config, &error);
    ASSERT_TRUE(server) << error.toStdString();
    // The name is made here from a UUID, never from outside input; identifiers cannot be bound. Each database has
    // the C locale, whatever the server's default: the plainest a department's server may have, whose own
    // lower() folds ASCII letters only.
    const platform::SqlResult created = server->exec(QStringLiteral("CREATE DATABASE ") + m_config.database
        + QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8' "
                         "LC_COLLATE 'C' LC_CTYPE 'C'"));
    // A second connection, to the new database itself, is opened below, because a connection to
    // the maintenance database cannot create the schema inside another database.
    ASSERT_TRUE(created.ok()) << created.error.toStdString();

    m_db = Database::open(m_config, &error);
    ASSERT_TRUE(m_db) << error.toStdString();
    const QString schemaError = m_db->createSchema();
    ASSERT_TRUE(schemaError.isEmpty()) << schemaError.toStdString();
}

void DbFixture::TearDown()
{
    // The test's own connection is closed first, so the database to be dropped is not still held
    // open by this fixture.
    m_db.reset();
    // The drop runs only for a PostgreSQL run that got as far as naming its database; an early
    // failure in SetUp leaves the name empty.
    if (m_config.kind == DbConfig::Kind::Postgres && !m_config.database.isEmpty()) {
        QString error;
        auto server = openServer(m_config, &error);
        ASSERT_TRUE(server) << error.toStdString();
        const platform::SqlResult dropped =
            server->exec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_config.database + " WITH (FORCE)");
        EXPECT_TRUE(dropped.ok()) << dropped.error.toStdString();
    }
    m_folder.reset();
}

namespace dbrows {

namespace {

// A null date binds as SQL NULL.
QVariant date(const QDate& d)
{
    // An invalid QDate, which includes a default-constructed one, becomes NULL.
    return d.isValid() ? QVariant(d) : QVariant();
}

QVariant textOrNull(const QString& s)
{
    // Only a null QString binds as NULL. An empty but non-null string, such as QStringLiteral(""),
    // binds as empty text.
    return s.isNull() ? QVariant() : QVariant(s);
}

void expectOk(const platform::SqlResult& r)
{
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
}

}

void insertPatient(Database& db, const Patient& p)
{
    // patientId is bound as it stands, without textOrNull, so this key column is never given NULL
    // by this helper.
    expectOk(db.exec("INSERT INTO pacs.tblPatient (patient_id, name_last, name_first, name_middle, date_birth, "
                     "sex_type) VALUES (?, ?, ?, ?, ?, ?)",
                     {p.patientId, textOrNull(p.last), textOrNull(p.first), textOrNull(p.middle), date(p.birth),
                      textOrNull(p.sex)}));
}

void insertMasterPatient(Database& db, const MasterPatient& p)
{
    expectOk(db.exec("INSERT INTO patient_data.tbMaster (HospNum, IdNum, LastName, FirstName, MiddleName, "
                     "BirthDate, sex) VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {p.hospNum, textOrNull(p.idNum), textOrNull(p.last), textOrNull(p.first),
                      textOrNull(p.middle), date(p.birth), textOrNull(p.sex)}));
}

void insertExam(Database& db, const QString& examId, const QString& name, const QString& modality)
{
    expectOk(db.exec("INSERT INTO pacs.tblExam (exam_id, exam_name, modality_code) VALUES (?, ?, ?)",
                     {examId, name, modality}));
}

qlonglong insertTransaction(Database& db, const Transaction& t)
{
    // A Transaction whose interpretation is nullopt stores NULL; an engaged but empty string
    // stores empty text.
    expectOk(db.exec("INSERT INTO pacs.tblTransaction (trans_no, patient_id, hospnum, RevenueID, exam_id, "
                     "date_trans, file_no, interpretation) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     {t.transNo, textOrNull(t.patientId), textOrNull(t.hospNum), textOrNull(t.modality),
                      textOrNull(t.examId), date(t.date), textOrNull(t.fileNo),
                      t.interpretation ? QVariant(*t.interpretation) : QVariant()}));
    // The new row's id is read back through its trans_no. This relies on each test giving its
    // transactions distinct numbers, because only the first matching row is read.
    const platform::SqlResult id =
        db.query("SELECT trans_id FROM pacs.tblTransaction WHERE trans_no = ?", {t.transNo});
    expectOk(id);
    // When the lookup returns no row, the result is -1, and the failed insert has already been
    // reported by expectOk.
    return id.empty() ? -1 : id.value(0, "trans_id").toLongLong();
}

}
