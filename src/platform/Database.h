#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

class QSqlQuery;

namespace platform {

// Where the one database connection goes: the embedded SQLite files in a folder, or a PostgreSQL server.
// A server password is never held here: libpq reads it from the user's pgpass file, or peer authentication applies.
struct DbConfig {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    QString folder; // SQLite: holds station.db (the main file, no tables), pacs.db, build_file.db, patient_data.db, dicom.db
    QString host;   // PostgreSQL
    int port = 5432;
    QString database;
    QString user;
};

// Rows of a read, or the failure's description. Column names are matched without regard to letter case
// (PostgreSQL folds unquoted aliases to lower case).
struct SqlResult {
    QString error;
    QStringList columns;
    QVector<QVariantList> rows;
    qlonglong affected = 0;

    bool ok() const { return error.isEmpty(); }
    bool empty() const { return rows.isEmpty(); }
    int column(const QString& name) const;
    QVariant value(int row, const QString& name) const;
    QString text(int row, const QString& name) const; // a null value gives ""
};

// A condition of a statement with the values it binds, in the order of its "?".
struct SqlCondition {
    QString sql;
    QVariantList values;
};

// The failure's description followed by a note about it, a space between them.
QString withNote(const QString& failure, const QString& note);

// A statement parsed once and run with one set of values after another, for a pass that writes a row per item.
// It belongs to the connection that prepared it and must not outlive it.
class PreparedStatement {
public:
    ~PreparedStatement();
    SqlResult exec(const QVariantList& params);

private:
    friend class Database;
    explicit PreparedStatement(std::unique_ptr<QSqlQuery> query);
    std::unique_ptr<QSqlQuery> m_query;
};

// The one connection. Statements name tables as schema.table (pacs.tblTransaction) and pass every value as a
// bound parameter ("?"). Not thread-safe: user-interface thread only.
class Database {
public:
    ~Database();

    // Opens the connection; on SQLite the four files are created with the schema on first use.
    static std::unique_ptr<Database> open(const DbConfig& config, QString* error);

    // Creates the four schemas and every table and index that is missing.
    QString createSchema();
    // Adds the columns that a table made before them lacks (the study's StudyUID); one already there is left as it
    // is. "" or the failure's description.
    QString addMissingColumns();
    // "" when the program's tables are there; else what the administrator has to do. A server database gets them
    // from talvinorex-admin create-db, the embedded one makes its own on open.
    QString checkSchemaCreated();

    SqlResult query(const QString& sql, const QVariantList& params = {});
    SqlResult exec(const QString& sql, const QVariantList& params = {});
    // Null, with the failure's description in error, when the statement cannot be prepared.
    std::unique_ptr<PreparedStatement> prepare(const QString& sql, QString* error);

    // The column matches a LIKE pattern ("%" any text, "_" one character, the escape character, when given, makes
    // the next one literal; it is not a quote) without regard to letter case, for every letter alike: the lower case of
    // both sides is compared (SQLite's own lower() and LIKE fold ASCII letters only; on the server the ICU root
    // collation folds, whatever the database's locale). The text before the first wildcard is served by the column's
    // index of that lower case, where the schema has one; a plain prefix ("smi%") is that index's range alone. Where the region's own capitals differ (in Turkish i is
    // İ and ı is I), the pattern in those capitals matches too.
    SqlCondition caseBlindLike(const QString& column, const QString& pattern, QChar escape = {}) const;

    QString begin();
    QString commit();
    // "" or, on a server connection that was lost inside the transaction, the note that it was opened again (or
    // could not be), for the caller to add to the failure it reports.
    QString rollback();

    DbConfig::Kind kind() const { return m_config.kind; }
    const DbConfig& config() const { return m_config; }
    QSqlDatabase handle() const;

private:
    explicit Database(DbConfig config, QString connectionName);
    // Opens a server connection anew when it was cut; "" when it was not, else the note saying so.
    QString reopenIfLost();

    DbConfig m_config;
    QString m_connectionName;
    bool m_inTransaction = false;
};

}
