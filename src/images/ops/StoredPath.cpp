#include "images/ops/StoredPath.h"

#include <QStringList>

QString storedFilePath(const QString& server, const QString& serverFolder, const QString& fileDir,
    const QString& fileName, const QString& stationRoot, const QString& overrideSwitch)
{
    bool numeric = false;
    const bool overridden = overrideSwitch.trimmed().toDouble(&numeric) == 1 && numeric;
    // Joined as they stand: a doubled separator is harmless, a missing one is not added elsewhere either.
    return localPath(QStringList {overridden ? stationRoot : server, serverFolder, fileDir, fileName}.join('/'));
}

QString localPath(const QString& stored)
{
    QString path = stored;
    path.replace('\\', '/');
    return path;
}
