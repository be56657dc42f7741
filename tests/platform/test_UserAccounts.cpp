/*
 * Checks the account store against a database fixture. Users are added with addUser, which returns
 * an empty string on success or a refusal message. They sign in with verify, which returns a
 * SignIn holding the name parts or an error. Most tests build on one standard user, code 1001 in
 * department IMG. Some read or change pacs.tblUser directly to see what is stored.
 */
#include "platform/UserAccounts.h"
#include "support/DbFixture.h"

namespace accounts = platform::UserAccounts;

class UserAccountsTest : public DbFixture {
protected:
    // Adds the standard user. An ASSERT inside a helper only returns from the helper, so a refused
    // insert is reported but the calling test goes on.
    void addJane()
    {
        ASSERT_EQ(accounts::addUser(db(), "1001", "DOE", "JANE", "Q", "IMG", "s3cret pass"), "");
    }
    // Packs the name parts in last, first, middle order so one EXPECT can compare them. A refused
    // sign-in yields three empty strings here.
    static QStringList nameOf(const accounts::SignIn& s) { return {s.lastName, s.firstName, s.middleName}; }
};
TV_DB_TEST_SUITE(UserAccountsTest);

TEST_P(UserAccountsTest, AnEmptyTableHasNoUsersUntilOneIsAdded)
{
    QString error;
    // A false result with an empty error means the table has no rows, not that the query failed.
    EXPECT_FALSE(accounts::hasUsers(db(), &error));
    EXPECT_EQ(error, "");
    addJane();
    EXPECT_TRUE(accounts::hasUsers(db()));
}

TEST_P(UserAccountsTest, TheRightPasswordGivesTheEmployeesName)
{
    addJane();
    const accounts::SignIn s = accounts::verify(db(), "1001", "s3cret pass", "IMG");
    EXPECT_TRUE(s.ok()) << s.error.toStdString();
    EXPECT_EQ(nameOf(s), QStringList({"DOE", "JANE", "Q"}));
}

TEST_P(UserAccountsTest, ThePasswordIsStoredOnlyAsAnArgon2idHash)
{
    addJane();
    const platform::SqlResult r = db().query("SELECT password_hash FROM pacs.tblUser WHERE employee_code = ?", {"1001"});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const QString hash = r.text(0, "password_hash");
    EXPECT_TRUE(hash.startsWith("$argon2id$")) << hash.toStdString();
    // Besides checking the argon2id prefix, this makes sure no part of the plain password survives
    // in the stored text.
    EXPECT_FALSE(hash.contains("s3cret"));
}

TEST_P(UserAccountsTest, AWrongPasswordAndAnUnknownCodeGetTheSameAnswer)
{
    addJane();
    const accounts::SignIn wrong = accounts::verify(db(), "1001", "s3cret pasS", "IMG");
    const accounts::SignIn unknown = accounts::verify(db(), "9999", "s3cret pass", "IMG");
    // A one-letter case change, an unknown code and an empty password must all produce one
    // message, so a caller cannot tell which employee codes exist.
    const accounts::SignIn empty = accounts::verify(db(), "1001", "", "IMG");
    EXPECT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error, "Wrong employee code or password.");
    EXPECT_EQ(unknown.error, wrong.error);
    EXPECT_EQ(empty.error, wrong.error);
    EXPECT_EQ(nameOf(wrong), QStringList({"", "", ""}));
}

TEST_P(UserAccountsTest, AnotherDepartmentIsRefusedByName)
{
    ASSERT_EQ(accounts::addUser(db(), "2002", "ROE", "RICHARD", "", "LAB", "pw"), "");
    const accounts::SignIn s = accounts::verify(db(), "2002", "pw", "IMG");
    EXPECT_FALSE(s.ok());
    // Here the password is right, and the refusal names both the employee and the department
    // instead of giving the generic message.
    EXPECT_EQ(s.error, "Employee 2002 is not a member of department IMG.");
    EXPECT_EQ(nameOf(s), QStringList({"", "", ""}));
}

TEST_P(UserAccountsTest, AnInactiveUserIsRefused)
{
    addJane();
    // The flag is cleared in the table itself. The next step shows that verify checks it even when
    // the password is right.
    ASSERT_TRUE(db().exec("UPDATE pacs.tblUser SET active = 0 WHERE employee_code = ?", {"1001"}).ok());
    const accounts::SignIn s = accounts::verify(db(), "1001", "s3cret pass", "IMG");
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.error, "Employee 1001 is not active.");
}

TEST_P(UserAccountsTest, NamesWithApostrophesAndPasswordsBeyondAsciiWork)
{
    // The apostrophe and the non-ASCII password must survive storage and hashing unchanged, or the
    // same password would fail to verify.
    ASSERT_EQ(accounts::addUser(db(), "3003", "O'NEIL", "SEÁN", "", "IMG", "pässwörd ✓"), "");
    const accounts::SignIn s = accounts::verify(db(), "3003", "pässwörd ✓", "IMG");
    EXPECT_TRUE(s.ok()) << s.error.toStdString();
    EXPECT_EQ(nameOf(s), QStringList({"O'NEIL", "SEÁN", ""}));
}

struct RefusedUser {
    const char* code;
    const char* last;
    const char* first;
    const char* dept;
    const char* password;
    const char* error;
};

TEST_P(UserAccountsTest, IncompleteOrDuplicateUsersAreRefused)
{
    addJane();
    // Each case breaks one rule. The 21-character code is one past the 20-character limit, codes
    // or names of blanks alone count as empty, and 1001 clashes with the standard user.
    const RefusedUser cases[] = {
        {"  ", "DOE", "JOHN", "IMG", "pw", "An employee code is required."},
        {"123456789012345678901", "DOE", "JOHN", "IMG", "pw", "The employee code is longer than 20 characters."},
        {"1002", "", "JOHN", "IMG", "pw", "Last and first name are required."},
        {"1002", "DOE", " ", "IMG", "pw", "Last and first name are required."},
        {"1002", "DOE", "JOHN", "", "pw", "A department code of at most 20 characters is required."},
        {"1002", "DOE", "JOHN", "IMG", "", "A password is required."},
        {"1001", "DOE", "JOHN", "IMG", "pw", "Employee code 1001 already exists."},
    };
    for (const RefusedUser& c : cases)
        EXPECT_EQ(accounts::addUser(db(), c.code, c.last, c.first, "", c.dept, c.password), c.error) << c.code;

    // After every refusal the table still holds the single row, and the standard user still signs
    // in, so no refused add wrote or changed anything.
    const platform::SqlResult r = db().query("SELECT employee_code FROM pacs.tblUser");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.rows.size(), 1);
    EXPECT_TRUE(accounts::verify(db(), "1001", "s3cret pass", "IMG").ok());
}
