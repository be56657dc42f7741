/*
 * Runs the administration tool as a child process against a temporary home, feeding it arguments
 * and standard input, then checks its exit code, output and the database it wrote. SetUp writes
 * any database settings before a run. start points the tool's config and data folders into that
 * home, admin waits for the tool and collects its streams, and toolDatabase opens the same
 * database the tool used. The cases cover usage errors, database creation, an unknown driver,
 * adding users with a password from standard input, and sample loading. A pseudo-terminal case
 * checks that an interrupt at the password prompt gives the terminal its echo back.
 */
#include "platform/SettingsStore.h"
#include "platform/UserAccounts.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// The tool runs as its own process with a private settings and data folder; on PostgreSQL its settings point
// at the test's database.
class AdminTest : public DbFixture {
protected:
    // exitCode stays -1 when the tool did not end normally, for instance when it crashed or was
    // killed.
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    void SetUp() override
    {
        DbFixture::SetUp();
        // A fatal failure in the base setup leaves nothing to configure.
        if (HasFatalFailure())
            return;
        // Every path the tool and the tests use hangs off this folder.
        ASSERT_TRUE(m_home.isValid());
        // These settings are written to the same file the tool reads, because XDG_CONFIG_HOME is
        // set to m_home's config folder in start.
        if (isPostgres()) {
            platform::SettingsStore settings(m_home.filePath("config/Talvinorex"));
            settings.save("Talvinorex", "Database", "Driver", "postgresql");
            settings.save("Talvinorex", "Database", "Host", config().host);
            settings.save("Talvinorex", "Database", "Port", QString::number(config().port));
            settings.save("Talvinorex", "Database", "Name", config().database);
            settings.save("Talvinorex", "Database", "User", config().user);
        }
    }

    void start(QProcess& p, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Redirects the tool's settings and data into the test's home, so runs leave the user's
        // own folders alone and each test starts empty.
        env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        env.insert("XDG_DATA_HOME", m_home.filePath("data"));
        p.setProcessEnvironment(env);
        // The tool's binary is expected one folder above the test binary's.
        p.start(QCoreApplication::applicationDirPath() + "/../talvinorex-admin", args);
    }

    Run admin(const QStringList& args, const QByteArray& input = {})
    {
        QProcess p;
        start(p, args);
        // EXPECT rather than ASSERT, because the helper must still return a Run; a failed start
        // then shows up in the caller's checks.
        EXPECT_TRUE(p.waitForStarted()) << p.errorString().toStdString();
        // Closing the write channel gives the tool end of input. The "No password was given." case
        // relies on this when no input is passed.
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        // Output is read only after the process ended, so both streams are complete.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // A fresh store on the same file each call, so values the tool wrote are seen.
    platform::SettingsStore settings() const { return platform::SettingsStore(m_home.filePath("config/Talvinorex")); }

    // The database the tool wrote to.
    std::unique_ptr<platform::Database> toolDatabase()
    {
        platform::DbConfig c = config();
        // Without PostgreSQL the database is a folder under the data home the tool was given;
        // AnUnknownDriver checks that this same folder stays absent.
        if (!isPostgres())
            c.folder = m_home.filePath("data/Talvinorex/Talvinorex/db");
        QString error;
        auto db = platform::Database::open(c, &error);
        EXPECT_TRUE(db) << error.toStdString();
        return db;
    }

    QTemporaryDir m_home;
};
TV_DB_TEST_SUITE(AdminTest);

TEST_P(AdminTest, WrongUsageExitsWithTwoAndShowsTheUsage)
{
    // The first case expects "", which any error text contains, so only the exit code and the
    // usage text are checked for it.
    const std::pair<QStringList, QString> cases[] = {
        {{}, ""},
        {{"drop-everything"}, "Unknown command drop-everything."},
        {{"add-user", "1001", "DOE"}, "add-user needs a code, a last name and a first name."},
        {{"add-user", "1001", "DOE", "JANE", "--dept"}, "--dept needs a department code."},
        {{"add-user", "1001", "DOE", "JANE", "--dept", "IMG", "--dept", "LAB"}, "--dept is given twice."},
        {{"add-user", "1001", "DOE", "JANE", "--password", "x"}, "Unknown option --password."},
        {{"add-user", "1001", "DOE", "JANE", "Q", "s3cret"},
            "add-user takes at most a code, a last, a first and a middle name; the password is never an argument."},
        {{"create-db", "extra"}, "create-db takes no arguments."},
    };
    for (const auto& [args, problem] : cases) {
        const Run r = admin(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("Usage: talvinorex-admin")) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(problem)) << r.err.toStdString();
    }
}

TEST_P(AdminTest, CreatesTheDatabase)
{
    const Run r = admin({"create-db"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("is ready")) << r.out.toStdString();
    auto db = toolDatabase();
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->query("SELECT trans_no FROM pacs.tblTransaction").ok());
}

TEST_P(AdminTest, AnUnknownDriverStopsTheToolNamingTheFileAndTheValue)
{
    // "postgres" instead of the "postgresql" that SetUp writes, so the driver name is unknown.
    settings().save("Talvinorex", "Database", "Driver", "postgres");
    const Run r = admin({"create-db"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(settings().fileOf("Talvinorex"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("driver=\"postgres\"")) << r.err.toStdString();
    // The refusal comes before any database folder is created.
    EXPECT_FALSE(QDir(m_home.filePath("data/Talvinorex/Talvinorex/db")).exists());
}

TEST_P(AdminTest, AddsAUserWithThePasswordFromStandardInput)
{
    // The password arrives on standard input with its newline; the test then checks that it
    // appears in neither output stream.
    const Run r = admin({"add-user", "1001", "DOE", "JANE", "Q", "--dept", "IMG"}, "correct horse\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE((r.out + r.err).contains("correct horse"));

    auto db = toolDatabase();
    ASSERT_TRUE(db);
    // Signing in with the same code, password and department proves the password was stored as
    // typed, without its newline.
    const auto signIn = platform::UserAccounts::verify(*db, "1001", "correct horse", "IMG");
    EXPECT_TRUE(signIn.ok()) << signIn.error.toStdString();
    EXPECT_EQ(QStringList({signIn.lastName, signIn.firstName, signIn.middleName}), QStringList({"DOE", "JANE", "Q"}));
}

TEST_P(AdminTest, RefusesAUserWithoutPasswordOrTwice)
{
    // No input at all gives "No password was given.", while an empty line gives "A password is
    // required.".
    const Run none = admin({"add-user", "1001", "DOE", "JANE"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("No password was given.")) << none.err.toStdString();

    const Run empty = admin({"add-user", "1001", "DOE", "JANE"}, "\n");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.err.contains("A password is required.")) << empty.err.toStdString();

    // The first add succeeds, so the second fails only because code 1001 is taken, even with other
    // names.
    EXPECT_EQ(admin({"add-user", "1001", "DOE", "JANE"}, "pw\n").exitCode, 0);
    const Run twice = admin({"add-user", "1001", "ROE", "JOHN"}, "pw\n");
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_TRUE(twice.err.contains("Employee code 1001 already exists.")) << twice.err.toStdString();
}

TEST_P(AdminTest, APasswordBeyondAsciiSignsInAsTyped)
{
    // Non-ASCII names and password go through standard input and must verify unchanged.
    const Run r = admin({"add-user", "1001", "ÖLÇER", "ŞÜKRÜ"}, "Pässwörd ✓\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    auto db = toolDatabase();
    ASSERT_TRUE(db);
    EXPECT_TRUE(platform::UserAccounts::verify(*db, "1001", "Pässwörd ✓", "IMG").ok());
}

TEST_P(AdminTest, RefusesAPasswordThatCannotBeTypedAtTheSignIn)
{
    // Each input breaks the rule the tool states: the first holds a NUL, and the test expects the
    // other two to be refused as bytes that are not UTF-8.
    const QByteArray inputs[] = {
        QByteArray("abc\0def\n", 8),
        QByteArray("p\xe4sswort\n"),
        QByteArray("\xff\xfe secret\n"),
    };
    for (const QByteArray& input : inputs) {
        const Run r = admin({"add-user", "1001", "DOE", "JANE"}, input);
        EXPECT_EQ(r.exitCode, 1) << input.toHex().toStdString();
        EXPECT_TRUE(r.err.contains("The password must be UTF-8 text without NUL characters; nothing was added."))
            << r.err.toStdString();
    }
    auto db = toolDatabase();
    ASSERT_TRUE(db);
    // None of the three refused inputs may leave a user behind.
    EXPECT_FALSE(platform::UserAccounts::hasUsers(*db));
}

TEST_P(AdminTest, LoadsTheSampleDataOnce)
{
    // The second load must add no rows and still exit with 0.
    const Run first = admin({"load-sample"});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    const Run second = admin({"load-sample"});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains("0 rows added")) << second.out.toStdString();

    auto db = toolDatabase();
    ASSERT_TRUE(db);
    // A US exam in the loaded sample shows that the data reached the database the tool wrote.
    const platform::SqlResult r = db->query("SELECT exam_id FROM pacs.tblExam WHERE modality_code = 'US'");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_FALSE(r.empty());
}

// A pseudo-terminal standing in for the administrator's terminal, echoing as a fresh one does.
class Terminal {
public:
    // Opens a pseudo-terminal pair; O_NOCTTY keeps it from becoming the test's controlling
    // terminal. If any step fails, m_slave stays -1 and isOpen reports false.
    Terminal()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_slave = open(ptsname(m_master), O_RDWR | O_NOCTTY);
    }
    // Closes the slave before the master, skipping descriptors that never opened.
    ~Terminal()
    {
        for (const int fd : {m_slave, m_master})
            if (fd >= 0)
                close(fd);
    }
    bool isOpen() const { return m_slave >= 0; }
    // The tool is pointed at the slave side by this path.
    QString path() const { return QString::fromLocal8Bit(ptsname(m_master)); }
    // Reads the ECHO flag of the slave's line settings, which the tool changes on the same
    // terminal.
    bool echoes() const
    {
        termios t {};
        tcgetattr(m_slave, &t);
        return t.c_lflag & ECHO;
    }

private:
    int m_master = -1;
    int m_slave = -1;
};

TEST_P(AdminTest, AnInterruptAtThePasswordPromptGivesTheTerminalItsEchoBack)
{
    Terminal terminal;
    ASSERT_TRUE(terminal.isOpen());
    // A fresh pseudo-terminal echoes, so the later checks see the tool's changes and not a
    // starting state.
    ASSERT_TRUE(terminal.echoes());

    QProcess p;
    // The tool's standard input is the pseudo-terminal, so it sees a terminal and prompts there.
    p.setStandardInputFile(terminal.path());
    // The prompt is expected on standard error, so reads come from that channel.
    p.setReadChannel(QProcess::StandardError);
    start(p, {"add-user", "1001", "DOE", "JANE"});
    ASSERT_TRUE(p.waitForStarted()) << p.errorString().toStdString();
    QByteArray prompt;
    // Collects output until the prompt shows, or until 60 s pass with no data.
    while (!prompt.contains("Password: ") && p.waitForReadyRead(60000))
        prompt += p.readAll();
    ASSERT_TRUE(prompt.contains("Password: ")) << prompt.toStdString();
    // While prompting, the tool must have turned echo off.
    EXPECT_FALSE(terminal.echoes());

    ::kill(pid_t(p.processId()), SIGINT);
    // After SIGINT the tool must end and restore echo before it does, and must add no user.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_TRUE(terminal.echoes());
    auto db = toolDatabase();
    ASSERT_TRUE(db);
    EXPECT_FALSE(platform::UserAccounts::hasUsers(*db));
}
