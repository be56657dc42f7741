#include "support/KillRounds.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

namespace {

const char* const kFolderVariable = "TV_KILL_FOLDER";
// The child's own lines among the test framework's.
const QByteArray kReady = "kill-child-ready\n";
const QString kSaved = QStringLiteral("kill-child-saved:");

}

QString killChildFolder()
{
    return qEnvironmentVariable(kFolderVariable);
}

void killChildReady()
{
    std::fputs(kReady.constData(), stdout);
    std::fflush(stdout);
}

void killChildSaved(const QString& what)
{
    std::printf("%s%s\n", qPrintable(kSaved), qPrintable(what));
    std::fflush(stdout);
}

void runKillRounds(const char* childTest, const QString& folder, int rounds, unsigned seed,
                   const std::function<void(const QStringList& saved)>& check, int maxDelayMs)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, maxDelayMs);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("kill round " + std::to_string(round));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kFolderVariable, folder);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=") + childTest, QStringLiteral("--gtest_also_run_disabled_tests")});
        QByteArray out;
        while (!out.contains(kReady) && p.waitForReadyRead(30000))
            out += p.readAllStandardOutput();
        ASSERT_TRUE(out.contains(kReady)) << "the kill child " << childTest << " did not start: " << out.toStdString();
        QThread::msleep(ulong(delay(random)));
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(30000);
        out += p.readAllStandardOutput();
        QStringList saved;
        // A line cut by the kill was not reported whole.
        for (const QString& line : QString::fromUtf8(out.left(out.lastIndexOf('\n') + 1)).split('\n'))
            if (line.startsWith(kSaved))
                saved << line.mid(kSaved.size());
        check(saved);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}
