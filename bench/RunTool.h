#pragma once

// The outside tools a benchmark times against the program (cp, sync, dcmmkdir), run as processes.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>

// Runs the tool in the folder (the current one when empty) to its end: true when it succeeded, else what it printed
// goes to standard error.
inline bool runTool(const QString& tool, const QStringList& arguments, const QString& folder = {})
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, arguments);
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s: %s\n", qPrintable(tool), p.readAll().constData());
    return p.exitCode() == 0;
}
