/*
 * Builds this platform's paths of stored and local files from their parts.
 */
#include "images/ops/StoredPath.h"

QString storedFilePath(const QString& server, const QString& serverFolder, const QString& fileDir,
    const QString& fileName, const QString& stationRoot, const QString& overrideSwitch)
{
    bool numeric = false;
    // " 1" and "1.0" turn the override on; "true", "" or "2" leave it off, since they fail to
    // parse or differ from 1.
    const bool overridden = overrideSwitch.trimmed().toDouble(&numeric) == 1 && numeric;
    return localPath(joinedPath({overridden ? stationRoot : server, serverFolder, fileDir, fileName}));
}

QString joinedPath(const QStringList& parts)
{
    QString path;
    for (int i = 0; i < parts.size(); ++i) {
        // No separator goes before the first part.
        if (i > 0 && !path.endsWith('/') && !path.endsWith('\\'))
            path += '/';
        path += parts[i];
    }
    return path;
}

QString localPath(const QString& stored)
{
    QString path = stored;
    path.replace('\\', '/');
    return path;
}
