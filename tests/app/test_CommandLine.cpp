#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The workstation run as its own process, with private settings and data folders and no display at all: what
// it prints for its arguments needs none. A run that opened the workstation instead would wait for a sign-in
// and be ended here.
namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome talvinorex(const QStringList& args, const QProcessEnvironment& extra = {})
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + "/../talvinorex", args);
    EXPECT_TRUE(p.waitForStarted()) << p.errorString().toStdString();
    if (!p.waitForFinished(30000)) {
        ADD_FAILURE() << "still running: " << args.join(' ').toStdString();
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError())};
}

}

TEST(CommandLine, HelpPrintsTheUsageAndEnds)
{
    for (const QStringList& args : {QStringList {"--help"}, QStringList {"-h"}}) {
        const Outcome r = talvinorex(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("Usage: ")) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("--version")) << r.out.toStdString();
        EXPECT_EQ(r.err, "");
    }
}

TEST(CommandLine, VersionPrintsTheProjectsVersionAndEnds)
{
    for (const QStringList& args : {QStringList {"--version"}, QStringList {"-v"}}) {
        const Outcome r = talvinorex(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), std::string("talvinorex ") + TALVINOREX_VERSION + "\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST(CommandLine, AnyOtherArgumentIsRefusedWithTheReasonAndTheUsage)
{
    const struct {
        QStringList args;
        const char* reason;
    } cases[] = {
        {{"--verbose"}, "Unknown option 'verbose'."},
        {{"-x"}, "Unknown option 'x'."},
        {{"study.dcm"}, "Unexpected argument 'study.dcm'."},
        {{"--help", "extra"}, "Unexpected argument 'extra'."},
        {{"--version", "--bogus"}, "Unknown option 'bogus'."},
    };
    for (const auto& c : cases) {
        const Outcome r = talvinorex(c.args);
        const std::string args = c.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_TRUE(r.err.startsWith(QString("talvinorex: ") + c.reason)) << args << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Usage: ")) << args;
        EXPECT_EQ(r.out, "") << args;
    }
}

// Images are read into fresh memory, paid per page: the program allocates through jemalloc in huge pages by its own
// setting, which jemalloc confirms on request.
TEST(CommandLine, TheProgramAllocatesInHugePagesByItsOwnSetting)
{
#ifndef TALVINOREX_JEMALLOC
    GTEST_SKIP() << "a sanitizer build keeps the sanitizer's allocator";
#else
    QProcessEnvironment confirm;
    confirm.insert("MALLOC_CONF", "confirm_conf:true");
    const Outcome r = talvinorex({"--version"}, confirm);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("global variable malloc_conf): \"thp:always")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Set conf value: thp:always")) << r.err.toStdString();
#endif
}
