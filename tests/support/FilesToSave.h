#pragma once

#include "images/ops/ServerSave.h"

// The files a save stores: <prefix>0.dcm, <prefix>1.dcm, ... in the folder's "pacstemp", under the same names.
inline QVector<FileToSave> filesToSave(const QString& folder, const QString& prefix, int count)
{
    QVector<FileToSave> files;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1%2.dcm").arg(prefix).arg(i);
        files.push_back({folder + "/pacstemp/" + name, name});
    }
    return files;
}
