/*
 * Keeps the sign-in users of pacs.tblUser. addUser checks the fields, refuses a code that already
 * exists and inserts an active row that holds a hash string in place of the password. verify looks
 * the code up, then checks the password, the active flag and the department, in that order. Both
 * functions start libsodium through sodiumReady before any hashing, and each password passes
 * through a Secret so its bytes are zeroed on every return.
 */
#include "platform/UserAccounts.h"

#include <sodium.h>

namespace platform::UserAccounts {

namespace {

const int kCodeLength = 20;
const int kNameLength = 50;

// sodium_init runs once, on the first call; a negative result means the library cannot be used,
// and that answer is kept for every later call.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The UTF-8 bytes of a password, wiped when they go out of scope.
class Secret {
public:
    explicit Secret(const QString& text) : m_bytes(text.toUtf8()) {}
    ~Secret() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    const char* data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

QString hashOf(const Secret& password)
{
    // crypto_pwhash_STRBYTES holds the whole self-describing string (algorithm, limits, random
    // salt and hash), so matches needs nothing else from the row.
    char hash[crypto_pwhash_STRBYTES];
    // A nonzero result means the memory the interactive limits ask for could not be had; the empty
    // string returned lets addUser refuse with that reason.
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(hash);
}

bool matches(const QString& hash, const Secret& password)
{
    const QByteArray stored = hash.toLatin1();
    // The limits and the salt are read back from the stored string itself; 0 means the password
    // matches.
    return crypto_pwhash_str_verify(stored.constData(), password.data(), password.size()) == 0;
}

// An unknown code costs as much time as a wrong password, so the answer's delay does not tell codes apart.
void spendVerifyTime(const Secret& password)
{
    // Hashed once on first use, with the same limits as a real user's hash, so checking against it
    // costs the same.
    static const QString dummy = hashOf(Secret(QStringLiteral("no such user")));
    matches(dummy, password);
}

QString refused()
{
    return QStringLiteral("Wrong employee code or password.");
}

}

bool hasUsers(Database& db, QString* error)
{
    const SqlResult r = db.query(QStringLiteral("SELECT employee_code FROM pacs.tblUser LIMIT 1"));
    if (error)
        *error = r.error;
    return r.ok() && !r.empty();
}

QString addUser(Database& db, const QString& code, const QString& last, const QString& first, const QString& middle,
                const QString& dept, const QString& password)
{
    // Only the trimmed code is checked, looked up and stored, so " A1 " becomes A1; verify trims
    // the typed code the same way.
    const QString c = code.trimmed();
    if (c.isEmpty())
        return QStringLiteral("An employee code is required.");
    if (c.size() > kCodeLength)
        return QStringLiteral("The employee code is longer than %1 characters.").arg(kCodeLength);
    if (last.trimmed().isEmpty() || first.trimmed().isEmpty())
        return QStringLiteral("Last and first name are required.");
    if (last.trimmed().size() > kNameLength || first.trimmed().size() > kNameLength
        || middle.trimmed().size() > kNameLength)
        return QStringLiteral("A name is longer than %1 characters.").arg(kNameLength);
    if (dept.trimmed().isEmpty() || dept.trimmed().size() > kCodeLength)
        return QStringLiteral("A department code of at most %1 characters is required.").arg(kCodeLength);
    if (password.isEmpty())
        return QStringLiteral("A password is required.");
    if (!sodiumReady())
        return QStringLiteral("The password library cannot start.");

    const SqlResult existing =
        db.query(QStringLiteral("SELECT employee_code FROM pacs.tblUser WHERE employee_code = ?"), {c});
    if (!existing.ok())
        return existing.error;
    if (!existing.empty())
        return QStringLiteral("Employee code %1 already exists.").arg(c);

    const QString hash = hashOf(Secret(password));
    if (hash.isEmpty())
        return QStringLiteral("Not enough memory to protect the password.");
    // Every text goes in trimmed, and active is 1, which verify requires; r.error is empty on
    // success.
    const SqlResult r = db.exec(
        QStringLiteral("INSERT INTO pacs.tblUser (employee_code, name_last, name_first, name_middle, dept_code, "
                       "password_hash, active) VALUES (?, ?, ?, ?, ?, ?, 1)"),
        {c, last.trimmed(), first.trimmed(), middle.trimmed(), dept.trimmed(), hash});
    return r.error;
}

SignIn verify(Database& db, const QString& code, const QString& password, const QString& requiredDept)
{
    SignIn result;
    if (!sodiumReady()) {
        result.error = QStringLiteral("The password library cannot start.");
        return result;
    }
    const Secret secret(password);
    const SqlResult r = db.query(QStringLiteral("SELECT name_last, name_first, name_middle, dept_code, "
                                                "password_hash, active FROM pacs.tblUser WHERE employee_code = ?"),
                                 {code.trimmed()});
    if (!r.ok()) {
        result.error = QStringLiteral("Cannot check the sign-in: %1").arg(r.error);
        return result;
    }
    // No such code: one verification against the dummy hash, then the same refused() answer a
    // wrong password gets.
    if (r.empty()) {
        spendVerifyTime(secret);
        result.error = refused();
        return result;
    }
    if (!matches(r.text(0, "password_hash"), secret)) {
        result.error = refused();
        return result;
    }
    // Inactivity and the department are reported only after the password matched, so their own
    // messages reach only someone who knew it.
    if (r.value(0, "active").toInt() != 1) {
        result.error = QStringLiteral("Employee %1 is not active.").arg(code.trimmed());
        return result;
    }
    // Both sides are trimmed and compared case-insensitively: a stored "rad " matches a required
    // "RAD".
    if (r.text(0, "dept_code").trimmed().compare(requiredDept.trimmed(), Qt::CaseInsensitive) != 0) {
        result.error =
            QStringLiteral("Employee %1 is not a member of department %2.").arg(code.trimmed(), requiredDept.trimmed());
        return result;
    }
    result.lastName = r.text(0, "name_last");
    result.firstName = r.text(0, "name_first");
    result.middleName = r.text(0, "name_middle");
    return result;
}

}
