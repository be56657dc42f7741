#include "platform/Database.h"

#include <QFile>

namespace platform {

namespace {

// The schema files are built into the program (resource prefix /db), so every program and test finds them.
QString schemaText(DbConfig::Kind kind, QString* error)
{
    const QString path = kind == DbConfig::Kind::Postgres ? QStringLiteral(":/db/postgresql.sql")
                                                          : QStringLiteral(":/db/sqlite.sql");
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

}

QString Database::createSchema()
{
    QString error;
    const QString text = schemaText(kind(), &error);
    if (!error.isEmpty())
        return error;

    error = begin();
    if (!error.isEmpty())
        return error;
    // The server would report every object that already exists.
    if (kind() == DbConfig::Kind::Postgres)
        exec(QStringLiteral("SET LOCAL client_min_messages = warning"));
    for (const QString& sql : statements(text)) {
        const SqlResult r = exec(sql);
        if (!r.ok()) {
            rollback();
            return QStringLiteral("Cannot create the database schema: %1").arg(r.error);
        }
    }
    return commit();
}

}
