#include "platform/Database.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace platform {

namespace {
const QStringList kSchemas = {"pacs", "build_file", "patient_data", "dicom"};

SqlResult failure(const QString& what)
{
    SqlResult r;
    r.error = what.isEmpty() ? QStringLiteral("Unknown database error") : what;
    return r;
}

QString describe(const QSqlError& e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return text;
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
        if (!QDir().mkpath(config.folder))
            return fail(QStringLiteral("Cannot create the database folder %1").arg(config.folder));
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(QStringLiteral(":memory:"));
        if (!c.open())
            return fail(describe(c.lastError()));
        for (const QString& schema : kSchemas) {
            const QString file = QDir(config.folder).filePath(schema + ".db");
            const SqlResult r = db->exec(QStringLiteral("ATTACH DATABASE ? AS ") + schema, {file});
            if (!r.ok())
                return fail(r.error);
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

SqlResult Database::query(const QString& sql, const QVariantList& params)
{
    QSqlQuery q(handle());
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

SqlResult Database::exec(const QString& sql, const QVariantList& params)
{
    return query(sql, params);
}

PreparedStatement::PreparedStatement(std::unique_ptr<QSqlQuery> query) : m_query(std::move(query)) {}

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

QString Database::begin()
{
    QSqlDatabase c = handle();
    return c.transaction() ? QString() : describe(c.lastError());
}

QString Database::commit()
{
    QSqlDatabase c = handle();
    return c.commit() ? QString() : describe(c.lastError());
}

void Database::rollback()
{
    handle().rollback();
}

}
