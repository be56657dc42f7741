#include "support/SignedInFixture.h"

#include "support/SignIn.h"
#include "ui/clsCurrentUser.h"

#include <QDialog>

void SignedInFixture::SetUp()
{
    DbFixture::SetUp();
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(signIn(app(), config(), QString::fromLatin1(kEmployee), "DOE, JOHN"));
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
