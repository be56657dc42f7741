#pragma once

#include "platform/Database.h"

#include <QString>

// The users of the sign-in dialog, table pacs.tblUser. A password is kept only as a libsodium Argon2id hash
// string; no function here stores, returns or logs a password.
namespace platform::UserAccounts {

// What a sign-in check answers: the employee's name as stored, or why it was refused.
struct SignIn {
    QString lastName, firstName, middleName;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// False also when the table cannot be read; the reason then goes to *error.
bool hasUsers(Database& db, QString* error = nullptr);

// Adds an active user; returns "" or why the user was not added (a missing field, a code that exists).
QString addUser(Database& db, const QString& code, const QString& last, const QString& first, const QString& middle,
                const QString& dept, const QString& password);

// Checks code and password, then the department. An unknown code and a wrong password give the same answer.
SignIn verify(Database& db, const QString& code, const QString& password, const QString& requiredDept);

}
