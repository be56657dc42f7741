#pragma once

#include "platform/Database.h"

#include <QString>

class AppContext;

// Signs the employee in as the sign-in dialog does, without the dialog: the sign-in component holds a second
// connection to the given database, and the user's code and name are the workstation's. Fails the running test
// when the database does not open.
void signIn(
    AppContext& app, const platform::DbConfig& database, const QString& employeeCode, const QString& employeeName);
