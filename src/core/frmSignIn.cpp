/*
 * Signs a user in, or, while the accounts store has no user, creates the first one and signs it
 * in. The constructor decides once which form to show, puts only that form's boxes in the layout
 * and hides the others, and cmdOK_Click picks signIn or createFirstUser by the same flag. Both
 * paths verify against the current user's department code, record the code and display name on
 * gCurrentUser, and accept the dialog. Any failure shows a message and leaves the dialog open for
 * another try.
 */
#include "core/frmSignIn.h"

#include "core/ops/StudyLookups.h"
#include "platform/Prompter.h"
#include "platform/UserAccounts.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/clsCurrentUser.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("Sign In");
constexpr int kMinPasswordLength = 8;

QLineEdit* box(QWidget* parent, const char* name, bool secret = false)
{
    auto* edit = named(new QLineEdit(parent), name);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}
}

frmSignIn::frmSignIn(AppContext& app) : QDialog(nullptr), m_app(app)
{
    setObjectName("frmSignIn");
    setWindowTitle(kTitle);
    QString error;
    // The creation form is offered only when the store answered "no users" without an error; a
    // read error leads to the sign-in form, so a failing database never opens account creation.
    m_firstUser = !platform::UserAccounts::hasUsers(m_app.db(), &error) && error.isEmpty();

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    txtEmployeeCode = box(this, "txtEmployeeCode");
    txtPassword = box(this, "txtPassword", true);
    txtNewCode = box(this, "txtNewCode");
    txtNewLastName = box(this, "txtNewLastName");
    txtNewFirstName = box(this, "txtNewFirstName");
    txtNewMiddleName = box(this, "txtNewMiddleName");
    txtNewPassword = box(this, "txtNewPassword", true);
    txtNewPassword2 = box(this, "txtNewPassword2", true);
    if (m_firstUser) {
        layout->addWidget(new QLabel(
            "No user exists yet. Create the first user of department " + m_app.gCurrentUser->PasswordDeptCode + ".",
            this));
        form->addRow("Employee &code:", txtNewCode);
        form->addRow("&Last name:", txtNewLastName);
        form->addRow("&First name:", txtNewFirstName);
        form->addRow("&Middle name:", txtNewMiddleName);
        form->addRow("&Password:", txtNewPassword);
        form->addRow("&Repeat password:", txtNewPassword2);
        for (QLineEdit* e : {txtEmployeeCode, txtPassword})
            e->hide();
    } else {
        form->addRow("Employee &code:", txtEmployeeCode);
        form->addRow("&Password:", txtPassword);
        for (QLineEdit* e :
            {txtNewCode, txtNewLastName, txtNewFirstName, txtNewMiddleName, txtNewPassword, txtNewPassword2})
            e->hide();
    }
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    cmdOK = named(
        buttons->addButton(m_firstUser ? "C&reate and Sign In" : "&Sign In", QDialogButtonBox::AcceptRole), "cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = named(buttons->addButton(QDialogButtonBox::Cancel), "cmdCancel");
    layout->addWidget(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &frmSignIn::cmdOK_Click);
    // Cancel rejects the dialog, so the caller sees it was not accepted.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmSignIn::cmdOK_Click()
{
    if (m_firstUser)
        createFirstUser();
    else
        signIn();
}

void frmSignIn::signIn()
{
    clsCurrentUser& user = *m_app.gCurrentUser;
    const QString code = txtEmployeeCode->text().trimmed();
    // The code is trimmed but the password is passed exactly as typed.
    const auto result = platform::UserAccounts::verify(m_app.db(), code, txtPassword->text(), user.PasswordDeptCode);
    // Cleared after every attempt, success or failure, so the password does not stay in the box.
    txtPassword->clear();
    if (!result.ok()) {
        m_app.prompter.message(
            result.error, platform::Prompter::Icon::Critical, platform::Prompter::Buttons::Ok, kTitle);
        txtPassword->setFocus();
        return;
    }
    user.signedIn(code, lookups::displayName(result.lastName, result.firstName, result.middleName));
    accept();
}

void frmSignIn::createFirstUser()
{
    auto refuse = [this](const QString& why) {
        m_app.prompter.message(why, platform::Prompter::Icon::Critical, platform::Prompter::Buttons::Ok, kTitle);
    };
    const QString code = txtNewCode->text().trimmed();
    // The middle name may be left empty; the other three fields are checked after trimming.
    if (code.isEmpty() || txtNewLastName->text().trimmed().isEmpty() || txtNewFirstName->text().trimmed().isEmpty())
        return refuse("Employee code, last name and first name are required.");
    // Counts the untrimmed text, so spaces count: seven characters are refused, eight are
    // accepted.
    if (txtNewPassword->text().size() < kMinPasswordLength)
        return refuse(QString("The password must have at least %1 characters.").arg(kMinPasswordLength));
    if (txtNewPassword->text() != txtNewPassword2->text()) {
        // Only the repeat box is cleared, so the user types the repeat again against the first
        // entry.
        txtNewPassword2->clear();
        return refuse("The two passwords differ.");
    }

    // The form stays open for as long as anyone likes: a user added meanwhile (by the administrator, or at
    // another station on the department server) ends the right to create one without signing in.
    QString readError;
    // Checked again at the click, since the state read when the dialog opened may be out of date
    // by now.
    if (platform::UserAccounts::hasUsers(m_app.db(), &readError))
        return refuse("A user has been added meanwhile. Start Talvinorex again and sign in.");
    // A failed read also refuses, rather than creating a user without knowing whether others
    // exist.
    if (!readError.isEmpty())
        return refuse(readError);

    clsCurrentUser& user = *m_app.gCurrentUser;
    const QString error = platform::UserAccounts::addUser(m_app.db(), code, txtNewLastName->text().trimmed(),
        txtNewFirstName->text().trimmed(), txtNewMiddleName->text().trimmed(), user.PasswordDeptCode,
        txtNewPassword->text());
    platform::UserAccounts::SignIn result;
    // The result starts out holding addUser's error, so the single ok() test below covers both the
    // add and the sign-in.
    result.error = error;
    if (error.isEmpty())
        result = platform::UserAccounts::verify(m_app.db(), code, txtNewPassword->text(), user.PasswordDeptCode);
    txtNewPassword->clear();
    // Both password boxes are cleared whether the add and sign-in succeeded or not.
    txtNewPassword2->clear();
    if (!result.ok())
        return refuse(result.error);
    user.signedIn(code, lookups::displayName(result.lastName, result.firstName, result.middleName));
    accept();
}
