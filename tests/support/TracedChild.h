#pragma once

#include <QString>
#include <QStringList>

// Order-of-writes tests: a power cut cannot be staged, so a real write runs in a child process under strace and the
// test reads the order of its system calls. The child is a disabled test of the same program that finds its folder in
// an environment variable.
//
// Runs childTest under strace, tracing the given calls (strace's -e trace= list), with variable set to folder; the
// trace is written beside it in traceFile. Gives the calls, one per line, each descriptor shown with its path; empty
// with the reason in error when the child could not run or failed.
QStringList tracedChildCalls(const char* childTest, const QString& calls, const char* variable, const QString& folder,
    const QString& traceFile, QString* error);
