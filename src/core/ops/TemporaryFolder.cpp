#include "core/ops/TemporaryFolder.h"

#include <QDir>
#include <QFileInfo>

QString temporaryFolder(const QString& stored, const QString& dataFolder)
{
    return stored.trimmed().isEmpty() ? QDir(dataFolder).filePath(QStringLiteral("pacstemp")) : stored;
}

bool makeTemporaryFolder(const QString& folder, const QString& dataFolder)
{
    if (QDir(folder).exists())
        return true;
    QDir().mkpath(dataFolder);
    return QDir().mkdir(folder);
}

QString temporaryFolderProblem(const QString& typed, const QString& dataFolder)
{
    if (typed.trimmed().isEmpty())
        return {};
    const QFileInfo folder(typed);
    if (folder.isDir())
        return {};
    if (folder.exists())
        return QStringLiteral("The temporary folder \"%1\" is a file, not a folder.").arg(typed);
    const QString parent = folder.absolutePath();
    if (!QFileInfo(parent).isDir() && QDir(parent) != QDir(dataFolder))
        return QStringLiteral("The temporary folder \"%1\" cannot be made: its parent folder \"%2\" does not exist.")
            .arg(typed, parent);
    return {};
}
