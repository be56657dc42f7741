#include "support/AppFixture.h"
#include "ui/Windows.h"

#include <QDialog>
#include <gtest/gtest.h>

TEST(Windows, AWindowThisVersionLacksIsSaidToBeNotAvailable)
{
    AppFixture f;
    f.app->windows.show("frmCAPTEST");
    EXPECT_EQ(f.app->windows.showModal("frmNoSuchDialog"), 0);
    const QString text = "This function is not available in this version of the workstation.";
    EXPECT_EQ(f.prompter.messages(), (QStringList {text, text}));
    EXPECT_FALSE(f.app->windows.isLoaded("frmCAPTEST"));
}
