#include "platform/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <sqlite3.h>
#include <sys/mman.h>

namespace platform {

namespace {
const QStringList kSchemas = {"pacs", "build_file", "patient_data", "dicom"};
// Pages kept in memory per attached file, in KiB. SQLite's default of 2 MiB holds a small department's history,
// but years of studies push the study list's pages out between one refresh and the next; the cache fills only
// with pages that are read.
constexpr int kPageCacheKib = 32 * 1024;

// How long a statement waits for another connection's write to end before it fails, in ms. Qt's 5 s runs out
// behind a few stations' commits on a disk slow to flush, and a failed accession draw or save costs the user more
// than the wait.
constexpr int kSqliteBusyWaitMs = 30000;

const QString kMainFile = QStringLiteral("station.db");
// The table each station file is known by; the dicom file holds none.
const QHash<QString, QString> kFileTables = {
    {"pacs", "tblTransaction"}, {"build_file", "tbcoDoctor"}, {"patient_data", "tbMaster"}};

SqlResult failure(const QString& what)
{
    SqlResult r;
    r.error = what;
    return r;
}

// A failure the driver gives no text for still says what failed.
QString describe(const QSqlError& e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    if (!text.isEmpty())
        return text;
    switch (e.type()) {
    case QSqlError::ConnectionError:
        return QStringLiteral("The connection to the database failed without a description.");
    case QSqlError::TransactionError:
        return QStringLiteral("The database transaction failed without a description.");
    default:
        return QStringLiteral("The database refused the statement without a description.");
    }
}

// SQLite's page cache for every connection of the process, in memory the kernel hands out 2 MiB at a time. A new
// connection reads its first pages into memory never touched before, and a study list on a long history reads a
// few thousand: taken 4 KiB at a time, the faults cost more than the reading itself. The memory is reserved, not
// used, until pages fill it; past it SQLite takes memory as it would without. Before SQLite's first use only.
void providePageCache()
{
    constexpr size_t kPoolBytes = size_t(128) << 20;
    constexpr int kPageBytes = 4096; // SQLite's page size, that of every station file; a file of another takes its own
    int headerBytes = 0;
    if (sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &headerBytes) != SQLITE_OK)
        return;
    void* pool = mmap(nullptr, kPoolBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pool == MAP_FAILED)
        return;
    madvise(pool, kPoolBytes, MADV_HUGEPAGE);
    const int slotBytes = kPageBytes + headerBytes;
    // Refused once SQLite has been used in this process: its own allocation stays.
    if (sqlite3_config(SQLITE_CONFIG_PAGECACHE, pool, slotBytes, int(kPoolBytes / size_t(slotBytes))) != SQLITE_OK)
        munmap(pool, kPoolBytes);
}

// unicode_lower(text): the lower case of every letter, as Qt gives it, so a search text folded by the program
// matches; SQLite's own lower() folds ASCII letters only.
void unicodeLower(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const QByteArray lower = QString::fromUtf8(text, sqlite3_value_bytes(args[0])).toLower().toUtf8();
    sqlite3_result_text(context, lower.constData(), int(lower.size()), SQLITE_TRANSIENT);
}

// Deterministic and innocuous, so the schema's indexes may use it.
QString registerFunctions(const QSqlDatabase& connection)
{
    const QVariant handle = connection.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0 || !*static_cast<sqlite3* const*>(handle.data()))
        return QStringLiteral("The SQLite connection gives no handle");
    sqlite3* db = *static_cast<sqlite3* const*>(handle.data());
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    if (sqlite3_create_function_v2(db, "unicode_lower", 1, flags, nullptr, unicodeLower, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return {};
}

// The text before the first wildcard, with escaped characters as themselves.
QString literalHead(const QString& pattern, QChar escape)
{
    QString head;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('%') || c == QLatin1Char('_'))
            break;
        if (!escape.isNull() && c == escape && i + 1 < pattern.size())
            head += pattern[++i];
        else
            head += c;
    }
    return head;
}

// The column's lower case matches the pattern, given in lower case.
SqlCondition lowerCaseLike(bool server, const QString& column, const QString& lower, QChar escape)
{
    const QString folded = server ? QStringLiteral("lower(%1 COLLATE \"und-x-icu\")").arg(column)
                                  : QStringLiteral("unicode_lower(%1)").arg(column);
    // The texts that begin with the head, a range the folded index serves. U+10FFFF is the greatest character and
    // no text holds it, so every text that begins with the head sorts below head + it: by code point, as SQLite
    // compares texts and the server's pattern operators (those of the index) compare their bytes.
    const QString head = literalHead(lower, escape);
    const SqlCondition range {
        QString::fromLatin1(server ? "%1 ~>=~ ? AND %1 ~<~ ?" : "%1 >= ? AND %1 < ?").arg(folded),
        {head, head + QString::fromUcs4(U"\U0010FFFF")}};
    // A plain prefix is the range alone: no pattern is matched row by row.
    if (!head.isEmpty() && lower == head + QLatin1Char('%'))
        return range;
    const QString escapeClause = escape.isNull() ? QString() : QStringLiteral(" ESCAPE '%1'").arg(escape);
    if (server) {
        // Without an escape clause the server would take a backslash as one; it finds the head's range itself.
        const QString clause = escapeClause.isEmpty() ? QStringLiteral(" ESCAPE ''") : escapeClause;
        return {folded + QStringLiteral(" LIKE ?") + clause, {lower}};
    }
    // LIKE cannot use an index of an expression; the range can.
    SqlCondition condition {folded + QStringLiteral(" LIKE ?") + escapeClause, {lower}};
    if (!head.isEmpty()) {
        condition.sql += QStringLiteral(" AND ") + range.sql;
        condition.values << range.values;
    }
    return condition;
}

// A file that is there but is not this program's (emptied, overwritten, another program's, damaged) is never
// taken as a new database: the studies and the accession counter in it would be lost.
QString checkStationFile(Database& db, const QString& schema, const QString& file)
{
    const SqlResult r = db.query(
        QStringLiteral("SELECT count(*) AS found FROM %1.sqlite_master WHERE type = 'table' AND name = ?").arg(schema),
        {kFileTables.value(schema)});
    if (!r.ok())
        return QStringLiteral("The database file %1 cannot be read: %2").arg(file, r.error);
    if (kFileTables.contains(schema) && r.value(0, "found").toInt() == 0)
        return QStringLiteral("The database file %1 holds none of this program's tables. It was left as it is: "
                              "restore it from a backup, or move it away so that a new empty one is made.")
            .arg(file);
    return {};
}

SqlResult collect(QSqlQuery& q)
{
    SqlResult r;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        r.columns << rec.fieldName(i);
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        r.rows << row;
    }
    if (q.lastError().isValid())
        return failure(describe(q.lastError()));
    r.affected = q.numRowsAffected();
    return r;
}
}

int SqlResult::column(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant SqlResult::value(int row, const QString& name) const
{
    const int c = column(name);
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows[row][c];
}

QString SqlResult::text(int row, const QString& name) const
{
    const QVariant v = value(row, name);
    return v.isNull() ? QString() : v.toString();
}

Database::Database(DbConfig config, QString connectionName)
    : m_config(std::move(config)), m_connectionName(std::move(connectionName))
{
}

Database::~Database()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

std::unique_ptr<Database> Database::open(const DbConfig& config, QString* error)
{
    const QString name = QStringLiteral("tv-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::unique_ptr<Database> db(new Database(config, name));
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return nullptr;
    };

    if (config.kind == DbConfig::Kind::Sqlite) {
        static const bool pageCacheProvided = (providePageCache(), true);
        Q_UNUSED(pageCacheProvided);
        if (!QDir().mkpath(config.folder))
            return fail(QStringLiteral("Cannot create the database folder %1").arg(config.folder));
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // A transaction that writes several attached files is atomic only through a super-journal, which SQLite
        // keeps only when the main database is a file with a rollback journal (not in memory, not WAL). The main
        // file holds no table.
        const QString mainFile = QDir(config.folder).filePath(kMainFile);
        const bool mainExisted = QFileInfo::exists(mainFile);
        c.setDatabaseName(mainFile);
        c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyWaitMs));
        if (!c.open())
            return fail(describe(c.lastError()));
        if (const QString why = registerFunctions(c); !why.isEmpty())
            return fail(why);
        // Read first: a damaged main file fails every later statement, the first attach among them, under the
        // name of a file that is whole.
        if (mainExisted)
            if (const QString why = checkStationFile(*db, QStringLiteral("main"), mainFile); !why.isEmpty())
                return fail(why);
        for (const QString& schema : kSchemas) {
            const QString file = QDir(config.folder).filePath(schema + ".db");
            const bool existed = QFileInfo::exists(file);
            const SqlResult r = db->exec(QStringLiteral("ATTACH DATABASE ? AS ") + schema, {file});
            if (!r.ok())
                return fail(QStringLiteral("Cannot open the database file %1: %2").arg(file, r.error));
            if (existed)
                if (const QString why = checkStationFile(*db, schema, file); !why.isEmpty())
                    return fail(why);
            db->exec(QStringLiteral("PRAGMA %1.cache_size = -%2").arg(schema).arg(kPageCacheKib));
        }
        db->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        const QString schemaError = db->createSchema();
        if (!schemaError.isEmpty())
            return fail(schemaError);
    } else {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        c.setHostName(config.host);
        c.setPort(config.port);
        c.setDatabaseName(config.database);
        c.setUserName(config.user);
        if (!c.open())
            return fail(describe(c.lastError()));
    }
    return db;
}

namespace {
SqlResult run(const QSqlDatabase& connection, const QString& sql, const QVariantList& params)
{
    QSqlQuery q(connection);
    q.setForwardOnly(true);
    // PostgreSQL cannot prepare schema statements (CREATE, ALTER, DROP): a statement without values runs as it is.
    if (params.isEmpty()) {
        if (!q.exec(sql))
            return failure(describe(q.lastError()));
    } else {
        if (!q.prepare(sql))
            return failure(describe(q.lastError()));
        for (const QVariant& p : params)
            q.addBindValue(p);
        if (!q.exec())
            return failure(describe(q.lastError()));
    }

    return collect(q);
}
}

SqlResult Database::query(const QString& sql, const QVariantList& params)
{
    SqlResult r = run(handle(), sql, params);
    if (!r.ok() && !m_inTransaction)
        r.error = withNote(r.error, reopenIfLost());
    return r;
}

// A server connection that was cut (the server restarted, the network dropped, an administrator ended it) stays
// dead in the driver: every later statement would fail. The failed statement is not run again, since it may have
// reached the server; the connection is opened anew so the next action works. Inside a transaction the rest of
// the transaction must fail too, so that waits for its rollback, which reports it.
QString Database::reopenIfLost()
{
    if (m_config.kind != DbConfig::Kind::Postgres)
        return {};
    {
        QSqlQuery probe(handle());
        if (probe.exec(QStringLiteral("SELECT 1")))
            return {};
    }
    QSqlDatabase c = handle();
    c.close();
    return c.open()
        ? QStringLiteral("The connection to the database server was lost and has been opened again; try once more.")
        : QStringLiteral("The connection to the database server was lost and cannot be opened again: %1")
              .arg(describe(c.lastError()));
}

SqlResult Database::exec(const QString& sql, const QVariantList& params)
{
    return query(sql, params);
}

PreparedStatement::PreparedStatement(std::unique_ptr<QSqlQuery> query) : m_query(std::move(query))
{
}

PreparedStatement::~PreparedStatement() = default;

SqlResult PreparedStatement::exec(const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i)
        m_query->bindValue(i, params[i]);
    if (!m_query->exec())
        return failure(describe(m_query->lastError()));
    return collect(*m_query);
}

std::unique_ptr<PreparedStatement> Database::prepare(const QString& sql, QString* error)
{
    auto q = std::make_unique<QSqlQuery>(handle());
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        if (error)
            *error = describe(q->lastError());
        return nullptr;
    }
    return std::unique_ptr<PreparedStatement>(new PreparedStatement(std::move(q)));
}

SqlCondition Database::caseBlindLike(const QString& column, const QString& pattern, QChar escape) const
{
    const QString lower = pattern.toLower();
    // Names are kept in capitals; the plain lower case alone would miss a Turkish "İSMAİL" typed as "ismail".
    const QString regional = QLocale().toUpper(pattern).toLower();
    const bool server = kind() == DbConfig::Kind::Postgres;
    if (regional == lower)
        return lowerCaseLike(server, column, lower, escape);
    const SqlCondition plain = lowerCaseLike(server, column, lower, escape);
    const SqlCondition capitals = lowerCaseLike(server, column, regional, escape);
    return {
        QStringLiteral("((%1) OR (%2))").arg(plain.sql, capitals.sql), QVariantList(plain.values) << capitals.values};
}

QString Database::begin()
{
    QSqlDatabase c = handle();
    if (c.transaction()) {
        m_inTransaction = true;
        return {};
    }
    return withNote(describe(c.lastError()), reopenIfLost());
}

QString Database::commit()
{
    QSqlDatabase c = handle();
    // A commit that fails ends the transaction all the same.
    m_inTransaction = false;
    return c.commit() ? QString() : describe(c.lastError());
}

QString Database::rollback()
{
    handle().rollback();
    m_inTransaction = false;
    return reopenIfLost();
}

QString withNote(const QString& failure, const QString& note)
{
    if (note.isEmpty())
        return failure;
    if (failure.isEmpty())
        return note;
    return failure + ' ' + note;
}

}
