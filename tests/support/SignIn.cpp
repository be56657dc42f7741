/*
 * Opens its own connection to the given database and installs a clsCurrentUser holding it in the
 * context, then copies the employee's code and name into the global user fields.
 */
#include "support/SignIn.h"

#include "ui/AppContext.h"
#include "ui/clsCurrentUser.h"

#include <gtest/gtest.h>

void signIn(
    AppContext& app, const platform::DbConfig& database, const QString& employeeCode, const QString& employeeName)
{
    QString error;
    auto connection = platform::Database::open(database, &error);
    // A failed ASSERT_TRUE leaves only this function. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_TRUE(connection) << error.toStdString();
    app.gCurrentUser = std::make_unique<clsCurrentUser>(app, std::move(connection), employeeCode, employeeName);
    app.gUser.UserID = employeeCode;
    app.g.gUserName = employeeName;
}
