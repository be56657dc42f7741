#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SettingsStore, NamesIgnoreLetterCaseAndMissingValuesGiveTheDefault)
{
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path());
    EXPECT_EQ(store.get("RADOVURURI", "ACQUIRE", "Source", "(select source first)"), "(select source first)");

    store.save("RADOVURURI", "ACQUIRE", "Source", "Test Pattern");
    EXPECT_EQ(store.get("radovuRuri", "acquire", "SOURCE"), "Test Pattern");
}

TEST(SettingsStore, KeysWithBlanksAndSlashesStayFlat)
{
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path());
    store.save("PACS", "WindowSize", " Patients  Width", "9000");
    store.save("PACS", "WindowSize", "a/b\\c Top", "15");
    EXPECT_EQ(store.get("pacs", "windowsize", " Patients  Width"), "9000");
    EXPECT_EQ(store.get("pacs", "windowsize", "A/B\\C Top"), "15");
    EXPECT_EQ(store.get("pacs", "windowsize", "Patients  Width"), "");
}

TEST(SettingsStore, DeletesKeySectionAndApplication)
{
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path());
    store.save("PACS", "WindowSize", "Log Width", "1");
    store.save("PACS", "WindowSize", "Log Height", "2");
    store.save("PACS", "Other", "Key", "3");
    store.save("Talvinorex", "Main", "chkUseHospPat", "1");

    store.deleteKey("pacs", "WINDOWSIZE", "log width");
    EXPECT_EQ(store.get("PACS", "WindowSize", "Log Width"), "");
    EXPECT_EQ(store.get("PACS", "WindowSize", "Log Height"), "2");

    store.deleteSection("Pacs", "windowSize");
    EXPECT_EQ(store.get("PACS", "WindowSize", "Log Height"), "");
    EXPECT_EQ(store.get("PACS", "Other", "Key"), "3");

    store.deleteApplication("pacs");
    EXPECT_EQ(store.get("PACS", "Other", "Key"), "");
    EXPECT_EQ(store.get("Talvinorex", "Main", "chkUseHospPat"), "1");
}
