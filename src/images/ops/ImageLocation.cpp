/*
 * Joins the two image store settings into one folder path, checks that the folder exists and can
 * take a new file, and creates the folder along with any missing parents.
 */
#include "images/ops/ImageLocation.h"

#include "images/ops/StoredPath.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>

namespace imagelocation {

QString folderOf(const QString& serverName, const QString& serverFolder)
{
    return localPath(serverName + QLatin1Char('/') + serverFolder);
}

Check check(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return {true, QStringLiteral("The folder %1 does not exist.").arg(folder)};
    if (!info.isDir())
        return {false, QStringLiteral("%1 is not a folder.").arg(folder)};
    // Writing a file is the one test that answers for permissions, read-only mounts and full disks alike.
    QTemporaryFile probe(folder + QStringLiteral("/.talvinorex-write-test-XXXXXX"));
    if (!probe.open())
        return {false, QStringLiteral("Cannot write to the folder %1: %2").arg(folder, probe.errorString())};
    return {};
}

QString create(const QString& folder)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error)
        return QStringLiteral("Cannot create the folder %1: %2")
            .arg(folder, QString::fromLocal8Bit(error.message().c_str()));
    return {};
}

}
