/*
 * Opens the database connection that the settings choose and keeps it, then runs the sign-in
 * dialog modally. The dialog reports an accepted user through signedIn, which is what marks the
 * component connected. A failure to open the database or to find its schema leaves the message in
 * m_error and the dialog unshown.
 */
#include "ui/clsCurrentUser.h"

#include "core/ops/DatabaseSettings.h"
#include "ui/AppContext.h"

clsCurrentUser::clsCurrentUser(AppContext& app) : m_app(app)
{
}

clsCurrentUser::clsCurrentUser(
    AppContext& app, std::unique_ptr<platform::Database> connection, QString employeeCode, QString employeeName)
    : m_app(app),
      m_db(std::move(connection)),
      m_employeeCode(std::move(employeeCode)),
      m_employeeName(std::move(employeeName)),
      m_connected(m_db != nullptr)
{
}

clsCurrentUser::~clsCurrentUser() = default;

void clsCurrentUser::ShowMain()
{
    // Reset first, so a sign-in cancelled this time reads as not connected even after an earlier
    // success.
    m_connected = false;
    m_error.clear();
    if (!m_db) {
        const DatabaseChoice choice = databaseConfig(m_app.settings, m_app.dataFolder);
        m_error = choice.error;
        if (!m_error.isEmpty())
            return;
        m_db = platform::Database::open(choice.config, &m_error);
        if (!m_db)
            return;
        m_error = m_db->checkSchemaCreated();
        if (!m_error.isEmpty()) {
            // A connection whose schema check fails is dropped, so the next ShowMain opens it
            // again.
            m_db.reset();
            return;
        }
    }
    m_app.windows.showModal(QStringLiteral("frmSignIn"));
}

bool clsCurrentUser::Connected() const
{
    return m_connected && m_db;
}

platform::Database& clsCurrentUser::SQLConnection()
{
    // Dereferences without a check: call only while a connection is held.
    return *m_db;
}

QString clsCurrentUser::ServerName() const
{
    if (!m_db)
        return {};
    // A Postgres connection is named by its host, and any other kind by its folder.
    return m_db->kind() == platform::DbConfig::Kind::Postgres ? m_db->config().host : m_db->config().folder;
}

void clsCurrentUser::signedIn(const QString& employeeCode, const QString& employeeName)
{
    m_employeeCode = employeeCode;
    m_employeeName = employeeName;
    m_connected = true;
}
