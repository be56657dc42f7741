#include "images/ops/StoredPath.h"

QString localPath(const QString& stored)
{
    QString path = stored;
    path.replace('\\', '/');
    return path;
}
