/*
 * Resolves, creates and checks the station's capture folder; each step answers with an empty
 * string on success or a message naming the folder. readyTemporaryFolder runs makeTemporaryFolder
 * first and probes only a folder that is then in place.
 */
#include "core/ops/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>

namespace {

QString cannotUse(const QString& folder, const QString& reason)
{
    return QStringLiteral("The temporary folder \"%1\" cannot be used: %2.").arg(folder, reason);
}

}

QString temporaryFolder(const QString& stored, const QString& dataFolder)
{
    // A blank or whitespace-only stored value falls back: stored "  " with data folder D gives
    // D/pacstemp.
    return stored.trimmed().isEmpty() ? QDir(dataFolder).filePath(QStringLiteral("pacstemp")) : stored;
}

QString makeTemporaryFolder(const QString& folder, const QString& dataFolder)
{
    const QFileInfo entry(folder);
    if (entry.isDir())
        return {};
    // isSymLink catches a dangling link, which exists() reports as missing although its name is
    // taken.
    if (entry.exists() || entry.isSymLink())
        return cannotUse(folder, QStringLiteral("it is a file, not a folder"));
    const QString parent = entry.absolutePath();
    // Only the data folder may be made with its parents; any other parent must already be there. A
    // failed mkpath shows up as create_directory's error below.
    if (QDir(parent) == QDir(dataFolder))
        QDir().mkpath(dataFolder);
    else if (!QFileInfo(parent).isDir())
        return cannotUse(folder, QStringLiteral("its parent folder \"%1\" does not exist").arg(parent));
    std::error_code error;
    std::filesystem::create_directory(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    return error ? cannotUse(folder, QString::fromStdString(error.message())) : QString();
}

QString readyTemporaryFolder(const QString& folder, const QString& dataFolder)
{
    if (const QString problem = makeTemporaryFolder(folder, dataFolder); !problem.isEmpty())
        return problem;
    // The probe file is removed again when it goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".probe-XXXXXX")));
    if (!probe.open())
        return cannotUse(folder, QStringLiteral("no file can be written in it (%1)").arg(probe.errorString()));
    return {};
}
