#include "platform/Database.h"

#include <QFile>

namespace platform {

namespace {

// The schema files are built into the program (resource prefix /db), so every program and test finds them.
QString resourceText(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read the database schema %1").arg(path);
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Statements end with ";" at the end of a line; "--" lines are comments.
QStringList statements(const QString& text)
{
    QStringList result;
    QString current;
    for (const QString& line : text.split('\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QStringLiteral("--")))
            continue;
        current += line + '\n';
        if (trimmed.endsWith(';')) {
            current = current.trimmed();
            current.chop(1);
            result << current;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        result << current.trimmed();
    return result;
}

// The planner figures of the embedded files are written only when missing: writing them takes the files' write
// lock, which an open of a station beside others must not need. Those of the newest indexes are looked for, so a
// file made before them gets theirs.
bool sqliteStatisticsMissing(Database& db)
{
    for (const char* newest : {"pacs.sqlite_stat1 WHERE idx = 'ixPatientLastNameFoldedKey'",
             "patient_data.sqlite_stat1 WHERE idx = 'ixMasterLastNameFoldedKey'"}) {
        const SqlResult r = db.query(QStringLiteral("SELECT stat FROM %1").arg(QLatin1String(newest)));
        if (!r.ok() || r.empty())
            return true;
    }
    return false;
}

QString runStatements(Database& db, const QString& text)
{
    for (const QString& sql : statements(text)) {
        const SqlResult r = db.exec(sql);
        if (!r.ok())
            return QStringLiteral("Cannot create the database schema: %1").arg(r.error);
    }
    return {};
}

}

QString Database::createSchema()
{
    const bool postgres = kind() == DbConfig::Kind::Postgres;
    QString error;
    QString text =
        resourceText(postgres ? QStringLiteral(":/db/postgresql.sql") : QStringLiteral(":/db/sqlite.sql"), &error);
    if (!postgres && error.isEmpty() && sqliteStatisticsMissing(*this))
        text += '\n' + resourceText(QStringLiteral(":/db/sqlite-statistics.sql"), &error);
    if (!error.isEmpty())
        return error;

    error = begin();
    if (!error.isEmpty())
        return error;
    // The server would report every object that already exists.
    if (postgres)
        exec(QStringLiteral("SET LOCAL client_min_messages = warning"));
    error = runStatements(*this, text);
    if (!error.isEmpty())
        return withNote(error, rollback());
    return commit();
}

QString Database::addMissingColumns()
{
    if (query(QStringLiteral("SELECT StudyUID FROM pacs.tblTransaction WHERE 1 = 0")).ok())
        return {};
    const QString check =
        kind() == DbConfig::Kind::Sqlite ? QStringLiteral(" CHECK (length(StudyUID) <= 255)") : QString();
    return exec(QStringLiteral("ALTER TABLE pacs.tblTransaction ADD COLUMN StudyUID VARCHAR(255)") + check).error;
}

QString Database::checkSchemaCreated()
{
    if (kind() != DbConfig::Kind::Postgres)
        return {};
    const SqlResult r = query(QStringLiteral("SELECT to_regclass('pacs.tbluser') IS NOT NULL AS created"));
    if (!r.ok())
        return r.error;
    if (r.value(0, "created").toBool())
        return {};
    return QStringLiteral("The database %1 on %2:%3 has no tables of this program yet. The administrator creates "
                          "them with \"talvinorex-admin create-db\".")
        .arg(m_config.database, m_config.host)
        .arg(m_config.port);
}

}
