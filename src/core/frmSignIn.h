#pragma once

#include <QDialog>

class AppContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The sign-in component's own dialog: employee code and password, checked against the user table. While no
// user exists it creates the first one instead.
class frmSignIn : public QDialog {
    Q_OBJECT
public:
    explicit frmSignIn(AppContext& app);

    QLineEdit* txtEmployeeCode;
    QLineEdit* txtPassword;
    // First-user form.
    QLineEdit* txtNewCode;
    QLineEdit* txtNewLastName;
    QLineEdit* txtNewFirstName;
    QLineEdit* txtNewMiddleName;
    QLineEdit* txtNewPassword;
    QLineEdit* txtNewPassword2;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    bool creatingFirstUser() const { return m_firstUser; }

private:
    void cmdOK_Click();
    void signIn();
    void createFirstUser();

    AppContext& m_app;
    bool m_firstUser = false;
};
