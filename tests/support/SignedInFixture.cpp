#include "support/SignedInFixture.h"

#include "ui/clsCurrentUser.h"

#include <QDialog>

void SignedInFixture::SetUp()
{
    DbFixture::SetUp();
    if (HasFatalFailure())
        return;
    QString error;
    auto connection = platform::Database::open(config(), &error);
    ASSERT_TRUE(connection) << error.toStdString();
    app().gCurrentUser =
        std::make_unique<clsCurrentUser>(app(), std::move(connection), QString::fromLatin1(kEmployee), "DOE, JOHN");
    app().gUser.UserID = QString::fromLatin1(kEmployee);
    app().windows.setModalRunner([this](QDialog& dialog) {
        modalShown << dialog.objectName();
        const auto answer = answers.constFind(dialog.objectName());
        if (answer == answers.constEnd()) {
            dialog.reject();
            return int(QDialog::Rejected);
        }
        return (*answer)(dialog);
    });
}

void SignedInFixture::TearDown()
{
    app().windows.closeAll();
    app().gCurrentUser.reset();
    DbFixture::TearDown();
}
