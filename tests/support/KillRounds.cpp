/*
 * Runs kill tests, with the parent and child sides sharing one executable. The parent starts the
 * program again as a child, filtered to one disabled test, and hands over the folder and database
 * settings through environment variables. The child prints a ready marker and then one marker per
 * saved write to stdout. The parent waits for the ready marker, sleeps for a delay drawn from a
 * seeded generator, sends SIGKILL, and passes the saved lines that arrived whole to the caller's
 * check.
 */
#include "support/KillRounds.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace {

const char* const kFolderVariable = "TV_KILL_FOLDER";
const char* const kDatabaseVariable = "TV_KILL_DATABASE";
// The child's own lines among the test framework's.
const QByteArray kReady = "kill-child-ready\n";
const QString kSaved = QStringLiteral("kill-child-saved:");

// The database's settings, one a line: the kind, folder, host, port, name and user.
QString databaseLine(const platform::DbConfig& config)
{
    // The six settings are joined with '\n' for the environment variable, so none of them may
    // contain a newline, or killChildDatabase would find more than six fields.
    return QStringList {config.kind == platform::DbConfig::Kind::Postgres ? "postgres" : "sqlite", config.folder,
        config.host, QString::number(config.port), config.database, config.user}
        .join('\n');
}

}

QString killChildFolder()
{
    return qEnvironmentVariable(kFolderVariable);
}

std::unique_ptr<platform::Database> killChildDatabase()
{
    const QStringList fields = qEnvironmentVariable(kDatabaseVariable).split('\n');
    // EXPECT_EQ rather than ASSERT, so the function can still return null; an empty or missing
    // variable splits into one field and fails here.
    EXPECT_EQ(fields.size(), 6) << "no database handed over";
    if (fields.size() != 6)
        return nullptr;
    platform::DbConfig config;
    config.kind = fields[0] == "postgres" ? platform::DbConfig::Kind::Postgres : platform::DbConfig::Kind::Sqlite;
    config.folder = fields[1];
    config.host = fields[2];
    config.port = fields[3].toInt();
    config.database = fields[4];
    config.user = fields[5];
    QString error;
    auto db = platform::Database::open(config, &error);
    EXPECT_TRUE(db) << error.toStdString();
    return db;
}

namespace {

// Runs the child test once, killed after the delay; what it reported saved, or nothing when it did not start.
std::optional<QStringList> runOnce(const char* childTest, const QProcessEnvironment& env, int delayMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    // Only stdout is captured, for the markers; the child's stderr goes straight to the parent's
    // stderr.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=") + childTest, QStringLiteral("--gtest_also_run_disabled_tests")});
    QByteArray out;
    // Each wait lasts up to 30 s. The loop stops as soon as the ready marker has arrived, or when
    // no further output comes in time.
    while (!out.contains(kReady) && p.waitForReadyRead(30000))
        out += p.readAllStandardOutput();
    EXPECT_TRUE(out.contains(kReady)) << "the kill child " << childTest << " did not start: " << out.toStdString();
    if (!out.contains(kReady))
        return std::nullopt;
    // SIGKILL gives the child no chance to flush or clean up, so only data it has already written
    // out can survive.
    QThread::msleep(ulong(delayMs));
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished(30000);
    out += p.readAllStandardOutput();
    QStringList saved;
    // A line cut by the kill was not reported whole.
    for (const QString& line : QString::fromUtf8(out.left(out.lastIndexOf('\n') + 1)).split('\n'))
        if (line.startsWith(kSaved))
            saved << line.mid(kSaved.size());
    return saved;
}

void runRounds(const char* childTest, const QProcessEnvironment& env, int rounds, unsigned seed,
    const std::function<void(const QStringList& saved)>& check, int maxDelayMs)
{
    // Seeding fixes the sequence of delays, so a failing round repeats with the same seed. The
    // distribution includes both 0 and maxDelayMs.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, maxDelayMs);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("kill round " + std::to_string(round));
        const std::optional<QStringList> saved = runOnce(childTest, env, delay(random));
        // A child that did not start has already recorded a failure in runOnce, so the remaining
        // rounds are not run.
        if (!saved)
            return;
        check(*saved);
        // An ASSERT inside check stops the rounds after the first round it fails.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

}

void killChildReady()
{
    std::fputs(kReady.constData(), stdout);
    // Flushing is needed because stdout is a pipe here and would otherwise be fully buffered.
    // Without it the parent might never see the marker, and the kill would discard it.
    std::fflush(stdout);
}

void killChildSaved(const QString& what)
{
    // Flushed immediately, so every write the child reported saved reaches the parent before a
    // kill can arrive.
    std::printf("%s%s\n", qPrintable(kSaved), qPrintable(what));
    std::fflush(stdout);
}

void runKillRounds(const char* childTest, const QString& folder, int rounds, unsigned seed,
                   const std::function<void(const QStringList& saved)>& check, int maxDelayMs)
{
    // The child inherits the parent's whole environment plus the folder, so it finds the same
    // settings the parent used.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kFolderVariable, folder);
    runRounds(childTest, env, rounds, seed, check, maxDelayMs);
}

void runKillRoundsOn(const platform::DbConfig& database, const char* childTest, const QString& folder, int rounds,
                     unsigned seed, const std::function<void(const QStringList& saved)>& check, int maxDelayMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kFolderVariable, folder);
    env.insert(kDatabaseVariable, databaseLine(database));
    runRounds(childTest, env, rounds, seed, check, maxDelayMs);
}
