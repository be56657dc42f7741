/*
 * Runs one test of this same executable under strace, with an environment variable naming a
 * folder, and returns the lines of the trace file it wrote.
 */
#include "support/TracedChild.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

QStringList tracedChildCalls(const char* childTest, const QString& calls, const char* variable, const QString& folder,
    const QString& traceFile, QString* error)
{
    QProcess strace;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets the whole current environment plus variable set to folder.
    env.insert(variable, folder);
    strace.setProcessEnvironment(env);
    // Forwarded channels put the child's output into this run's own output.
    strace.setProcessChannelMode(QProcess::ForwardedChannels);
    // -y shows the path of each descriptor.
    strace.start("strace", {"-f", "-y", "-qq", "-e", "trace=" + calls, "-o", traceFile,
        QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=%1").arg(childTest),
        "--gtest_also_run_disabled_tests"});
    // A timeout after two minutes, a crash or a non-zero exit all count as failure.
    if (!strace.waitForFinished(120000) || strace.exitStatus() != QProcess::NormalExit || strace.exitCode() != 0) {
        *error = QStringLiteral("the traced child %1 did not finish well: %2").arg(childTest, strace.errorString());
        return {};
    }
    QFile log(traceFile);
    if (!log.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no trace in %1").arg(traceFile);
        return {};
    }
    // A trace ending in a newline leaves an empty last entry.
    return QString::fromLocal8Bit(log.readAll()).split('\n');
}
