#pragma once

#include "platform/Database.h"

#include <QString>
#include <memory>

class AppContext;

// The sign-in component: shows the sign-in dialog, checks the user against the user table and lends the
// program its one database connection.
class clsCurrentUser {
public:
    explicit clsCurrentUser(AppContext& app);
    // For tests and tools that already hold an open connection and a known employee.
    clsCurrentUser(AppContext& app, std::unique_ptr<platform::Database> connection, QString employeeCode,
                   QString employeeName);
    ~clsCurrentUser();

    QString PasswordDeptCode;

    // Opens the connection chosen by the settings and runs the sign-in dialog; returns when it closes.
    void ShowMain();
    bool Connected() const;
    QString EmployeeCode() const { return m_employeeCode; }
    QString EmployeeName() const { return m_employeeName; }
    platform::Database& SQLConnection();
    QString ServerName() const;
    QString UserID() const { return m_employeeCode; }
    // Nothing secret leaves the component: the report engine uses the open connection.
    QString ServerPassword() const { return {}; }

    // A failure of ShowMain other than a cancelled sign-in (the database could not be opened).
    QString lastError() const { return m_error; }

    // Called by the sign-in dialog when a user has been accepted.
    void signedIn(const QString& employeeCode, const QString& employeeName);

private:
    AppContext& m_app;
    std::unique_ptr<platform::Database> m_db;
    QString m_employeeCode;
    QString m_employeeName;
    QString m_error;
    bool m_connected = false;
};
