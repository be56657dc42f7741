/*
 * SetUp builds on DbFixture, signs employee kEmployee in and replaces the modal runner. TearDown
 * undoes this in the opposite order.
 */
#include "support/SignedInFixture.h"

#include "support/SignIn.h"
#include "ui/clsCurrentUser.h"

#include <QDialog>
#include <QDir>

void SignedInFixture::SetUp()
{
    DbFixture::SetUp();
    // Without DbFixture's database there is nothing to sign in to.
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(signIn(app(), config(), QString::fromLatin1(kEmployee), "DOE, JOHN"));
    // Each modal dialog's object name is appended to modalShown before the lookup. A dialog
    // without an entry in answers is rejected and reports Rejected.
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

QString SignedInFixture::useCaptureFolders()
{
    // The folder lies under the app's data folder, so it belongs to this test.
    const QString tempFolder = QDir(app().dataFolder).filePath("pacstemp");
    EXPECT_TRUE(QDir().mkpath(tempFolder));
    app().g.gTempFolder = tempFolder;
    app().g.gServerName = "/srv/images";
    app().g.gServerFolder = "store";
    return tempFolder;
}

void SignedInFixture::TearDown()
{
    // Windows are closed and the user's connection released before DbFixture::TearDown runs.
    app().windows.closeAll();
    app().gCurrentUser.reset();
    DbFixture::TearDown();
}
