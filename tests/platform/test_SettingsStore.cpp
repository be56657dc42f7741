/*
 * Tests SettingsStore, which keeps values by application, section and key, one INI file per
 * application in a folder, with the file named by the lower-cased application plus .ini. Names
 * match in any letter case, and values read back exactly under several C and Qt locales. Plain
 * values are written unquoted, and files typed by hand or in the earlier QSettings format still
 * read. A change the file cannot take, or that would write over a file it cannot read, is reported
 * and not kept in memory. Tests write raw files with writeFile and read them with fileText, and
 * they reopen a store on the same folder to see what a later start finds.
 */
#include "platform/SettingsStore.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

TEST(SettingsStore, NamesIgnoreLetterCaseAndMissingValuesGiveTheDefault)
{
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path());
    // A missing value gives the fourth argument. After the save, the value is found whatever the
    // letter case of application, section and key.
    EXPECT_EQ(store.get("RADOVURURI", "ACQUIRE", "Source", "(select source first)"), "(select source first)");

    store.save("RADOVURURI", "ACQUIRE", "Source", "Test Pattern");
    EXPECT_EQ(store.get("radovuRuri", "acquire", "SOURCE"), "Test Pattern");
}

TEST(SettingsStore, KeysWithBlanksAndSlashesStayFlat)
{
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path());
    // This key begins with a blank and holds a double blank. The next key holds a slash and a
    // backslash, which must not turn into subsections.
    store.save("PACS", "WindowSize", " Patients  Width", "9000");
    store.save("PACS", "WindowSize", "a/b\\c Top", "15");
    EXPECT_EQ(store.get("pacs", "windowsize", " Patients  Width"), "9000");
    // The key is saved as a/b and read as A/B, so only letter case differs.
    EXPECT_EQ(store.get("pacs", "windowsize", "A/B\\C Top"), "15");
    // Dropping the leading blank names a different key, so blanks inside a key are kept exactly.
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

    // Each delete is given names in another letter case than the save, and each removes only its
    // own level. The key goes first, then the section, then all of one application, while the
    // other application keeps its value.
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

namespace {

// Opens the file by the exact name given, so callers also check that the file name is lower-cased.
QString fileText(const QTemporaryDir& dir, const char* application)
{
    QFile file(dir.filePath(application));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << application;
    return QString::fromUtf8(file.readAll());
}

// Writes raw bytes as an application's file. Callers do this before creating a store on the
// folder, so the store reads them.
void writeFile(const QTemporaryDir& dir, const char* application, const QByteArray& text)
{
    QFile file(dir.filePath(application));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The C library's and Qt's locale for the life of a test, restored after it.
class LocaleScope {
public:
    // setlocale with a null argument only queries the name. It is copied into a std::string before
    // the switch, because the returned pointer may be overwritten by the next setlocale call.
    LocaleScope(const char* cLocale, const char* qtLocale) : m_c(std::setlocale(LC_ALL, nullptr)), m_qt(QLocale())
    {
        std::setlocale(LC_ALL, cLocale);
        QLocale::setDefault(QLocale(qtLocale));
    }
    ~LocaleScope()
    {
        std::setlocale(LC_ALL, m_c.c_str());
        QLocale::setDefault(m_qt);
    }

private:
    std::string m_c;
    QLocale m_qt;
};

}

TEST(SettingsStore, EveryValueReadsBackExactlyFromItsFile)
{
    // These values are hard for an INI writer: commas, quotes, backslashes, leading comment and
    // section characters, @Variant and percent signs, and dotted and dotless i. Line breaks and
    // no-break spaces are included too.
    const QString values[] = {
        "X Hospital, Inc.",
        "a,b",
        "a, b ,c",
        ",",
        "",
        "  blanks around  ",
        "\ttab\t",
        "\"quoted\"",
        "say \"hi\"",
        "\"",
        "C:\\temp\\new",
        "\\\\server\\share\\",
        "\\",
        "DELA PEÑA, Niño",
        "Ærø Sjukhus, Åland",
        "İstanbul ığdır",
        "北京协和医院",
        "two\nlines\r\n",
        "=a=b=",
        "; not a comment",
        "# nor this",
        "[not a section]",
        "@Variant(int)",
        "%20 100%",
        QString(QChar(0x00a0)) + "nbsp" + QChar(0x00a0),
    };
    // Each pair sets both the C library's and Qt's locale, so neither may change what is written
    // or read.
    const struct {
        const char* c;
        const char* qt;
    } locales[] = {{"C", "C"}, {"C.UTF-8", "de_DE"}, {"POSIX", "tr_TR"}};
    for (const auto& locale : locales) {
        const LocaleScope scope(locale.c, locale.qt);
        QTemporaryDir dir;
        {
            // This store goes out of scope before reread is made, so every value below comes from
            // the file, not from memory.
            platform::SettingsStore store(dir.path());
            for (int i = 0; i < int(std::size(values)); ++i)
                store.save("Talvinorex", "Main", QString("Value%1").arg(i), values[i]);
        }
        // The default <missing> distinguishes a value lost in the file from one read back as
        // empty.
        const platform::SettingsStore reread(dir.path());
        for (int i = 0; i < int(std::size(values)); ++i)
            EXPECT_EQ(reread.get("Talvinorex", "Main", QString("Value%1").arg(i), "<missing>").toStdString(),
                values[i].toStdString())
                << locale.c << " " << locale.qt;
    }
}

TEST(SettingsStore, PlainValuesStayPlainInTheFile)
{
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path());
    store.save("Talvinorex", "Main", "Hospital", "X Hospital, Inc.");
    store.save("Talvinorex", "Main", "Padded", " X ");
    store.save("Talvinorex", "Main", "Path", "C:\\temp");
    store.save("Talvinorex", "Main", "Name", "DELA PEÑA");
    // Sections and keys are written lower-cased and sorted. Commas, backslashes and non-ASCII
    // letters stay as typed, and only the value with blanks at its ends is quoted.
    EXPECT_EQ(fileText(dir, "talvinorex.ini").toStdString(),
        "[main]\nhospital=X Hospital, Inc.\nname=DELA PEÑA\npadded=\" X \"\npath=C:\\temp\n");
}

// What a user types into the file means what it shows; files the store's earlier QSettings INI wrote still read.
TEST(SettingsStore, HandEditedValuesReadAsTheyShow)
{
    // Unquoted values lose the blanks around them. A value wholly in double quotes loses them but
    // keeps its inner blanks, and it unescapes \" while C:\temp keeps its backslash. Quotes that
    // do not enclose the whole value, or are not closed, stay as typed. ; and # inside a value are
    // not comments, and %5F in a key reads as an underscore.
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"server_name=X Hospital, Inc.", "X Hospital, Inc."},
        {"server_name =  X Hospital, Inc.  ", "X Hospital, Inc."},
        {"server_name=\"X Hospital, Inc.\"", "X Hospital, Inc."},
        {"server_name = \" padded, kept \" ", " padded, kept "},
        {"server_name=C:\\temp\\new", "C:\\temp\\new"},
        {"server_name=\"C:\\temp\"", "C:\\temp"},
        {"server_name=\"say \\\"hi\\\"\"", "say \"hi\""},
        {"server_name=\"A\" and \"B\"", "\"A\" and \"B\""},
        {"server_name=\"unclosed", "\"unclosed"},
        {"server_name=a;b#c", "a;b#c"},
        {"server_name=DELA PEÑA", "DELA PEÑA"},
        {"server_name=", ""},
        {"server_name=\"\"", ""},
        {"server_name=a=b", "a=b"},
        {"server%5Fname=encoded key", "encoded key"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        // The file begins with a UTF-8 byte order mark and a comment line and uses CRLF line
        // breaks. The key after the tested line shows that the line does not swallow the next one.
        writeFile(dir, "radovururi.ini",
            QByteArray("\xEF\xBB\xBF; the image server\r\n[serverinfo]\r\n") + c.line + "\r\nserver_folder=store\r\n");
        const platform::SettingsStore store(dir.path());
        EXPECT_EQ(store.get("RADOVURURI", "ServerInfo", "server_name", "<missing>").toStdString(), c.expected)
            << c.line;
        EXPECT_EQ(store.get("RADOVURURI", "ServerInfo", "server_folder"), "store") << c.line;
    }
}

// Names typed into the file by hand in the program's own spelling are the store's names: a capitalised section
// is not read as missing.
TEST(SettingsStore, NamesTypedByHandInAnyLetterCaseRead)
{
    QTemporaryDir dir;
    // Sections and keys are capitalised as the program spells them, and Server%5FName is
    // percent-encoded in the key.
    writeFile(dir, "talvinorex.ini",
        "[Database]\nDriver=postgresql\nPORT=5433\n\n[MAIN]\nAcquireModalityCode=XA\n[ServerInfo]\n"
        "Server%5FName=X\n");
    platform::SettingsStore store(dir.path());
    EXPECT_EQ(store.get("Talvinorex", "Database", "Driver"), "postgresql");
    EXPECT_EQ(store.get("talvinorex", "database", "port"), "5433");
    EXPECT_EQ(store.get("Talvinorex", "Main", "AcquireModalityCode"), "XA");
    EXPECT_EQ(store.get("Talvinorex", "serverinfo", "server_name"), "X");

    // A change saves the file with the store's names, and every value keeps its meaning.
    ASSERT_EQ(store.save("Talvinorex", "Main", "CompanyName", "Clinic"), "");
    EXPECT_EQ(store.get("Talvinorex", "Database", "Driver"), "postgresql");
    EXPECT_EQ(store.get("Talvinorex", "Database", "Port"), "5433");
    // The whole file is rewritten with lower-cased, sorted sections and keys, a blank line between
    // sections and the key decoded to server_name. Every value is unchanged.
    EXPECT_EQ(fileText(dir, "talvinorex.ini").toStdString(),
        "[database]\ndriver=postgresql\nport=5433\n\n[main]\nacquiremodalitycode=XA\ncompanyname=Clinic\n\n"
        "[serverinfo]\nserver_name=X\n");
}

TEST(SettingsStore, FilesOfTheEarlierStoreStillRead)
{
    QTemporaryDir dir;
    // The earlier format percent-encodes blanks and letters in keys (%20, %DF, %U0101). It also
    // quotes values with blanks at their ends and escapes quotes and backslashes with a backslash.
    writeFile(dir, "pacs.ini",
        "[windowsize]\n%20patients%20%20width=9000\nlead=\"  lead\"\n"
        "name=\"DELA PE\xC3\x91\x41, Inc. \\\"q\\\" C:\\\\temp\"\n%DF=2\n%U0101=3\n");
    const platform::SettingsStore store(dir.path());
    EXPECT_EQ(store.get("PACS", "WindowSize", " Patients  Width"), "9000");
    EXPECT_EQ(store.get("PACS", "WindowSize", "lead"), "  lead");
    EXPECT_EQ(store.get("PACS", "WindowSize", "name").toStdString(), "DELA PEÑA, Inc. \"q\" C:\\temp");
    EXPECT_EQ(store.get("PACS", "WindowSize", "ß"), "2");
    EXPECT_EQ(store.get("PACS", "WindowSize", QString(QChar(0x0101))), "3");
}

TEST(SettingsStore, SavingKeepsTheValuesEditedByHand)
{
    QTemporaryDir dir;
    writeFile(dir, "radovururi.ini", "[serverinfo]\nserver_name=X Hospital, Inc.\nserver_folder=\"a, b\"\n");
    platform::SettingsStore store(dir.path());
    store.save("RADOVURURI", "ACQUIRE", "Source", "Test Pattern");
    EXPECT_EQ(store.get("RADOVURURI", "ServerInfo", "server_name"), "X Hospital, Inc.");
    EXPECT_EQ(store.get("RADOVURURI", "ServerInfo", "server_folder"), "a, b");
    // The quotes typed around a, b are dropped because the rewritten value needs none, and the new
    // acquire section sorts before serverinfo.
    EXPECT_EQ(fileText(dir, "radovururi.ini").toStdString(),
        "[acquire]\nsource=Test Pattern\n\n[serverinfo]\nserver_folder=a, b\nserver_name=X Hospital, Inc.\n");
}

// A change the file cannot take is reported with the file's name and is not read back by the running program,
// which would otherwise use a value the next start does not find. (Tests run as root, which writes into read-only
// folders: the folder being a file, or the file being a folder, stands for them.)
TEST(SettingsStore, AChangeTheFileCannotTakeIsReportedAndNotReadBack)
{
    QTemporaryDir dir;
    // Opening for writing creates an empty file named config, so a store on it has no folder to
    // write into.
    QFile(dir.filePath("config")).open(QIODevice::WriteOnly);
    // mkpath creates a folder where config2's ini file would be.
    QDir(dir.path()).mkpath("config2/talvinorex.ini");
    for (const QString& folder : {dir.filePath("config"), dir.filePath("config2")}) {
        platform::SettingsStore store(folder);
        const QString error = store.save("Talvinorex", "Main", "AcquireModalityCode", "CR");
        EXPECT_TRUE(error.contains(store.fileOf("Talvinorex")) && error.contains("not stored")) << error.toStdString();
        // The default comes back, which proves the refused value was not kept by the running
        // store.
        EXPECT_EQ(store.get("Talvinorex", "Main", "AcquireModalityCode", "US"), "US") << folder.toStdString();
    }
}

TEST(SettingsStore, AFileThatCannotBeReadIsNamedAndNeverWrittenOver)
{
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path());
    // With no file yet, there is nothing to report.
    EXPECT_EQ(store.readProblem("Talvinorex"), "");
    const QString text = QStringLiteral("[database]\ndriver=postgresql\n");
    // The same settings as a UTF-16 byte order mark followed by the text's UTF-16 code units,
    // bytes the store must not take for its text.
    QByteArray utf16("\xff\xfe");
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // The second content is valid text but has a line without =, which is not a setting.
    for (const QByteArray& content : {utf16, QByteArray("[database]\nthis line is no setting\n")}) {
        QFile file(store.fileOf("Talvinorex"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_TRUE(store.readProblem("Talvinorex").contains(store.fileOf("Talvinorex")));
        // The save must fail and leave the file byte for byte as it was.
        EXPECT_NE(store.save("Talvinorex", "Main", "AcquireModalityCode", "CR"), "");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), content);
    }
}
