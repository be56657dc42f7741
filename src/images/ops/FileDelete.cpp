#include "images/ops/FileDelete.h"

#include "platform/Database.h"
#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool liesInside(const QString& path, const QString& folder)
{
    const QFileInfo entry(path);
    const QString name = entry.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The entry's own name is not resolved: deleting a link removes the link, not what it points at.
    const QString parent = entry.dir().canonicalPath();
    const QString root = QDir(folder).canonicalPath();
    if (parent.isEmpty() || root.isEmpty())
        return false;
    return parent == root || parent.startsWith(root.endsWith('/') ? root : root + '/');
}

QString DeleteStoredFile(const QString& path)
{
    const QFileInfo file(path);
    if (file.exists() && !file.isSymLink() && !(file.permissions() & QFile::WriteOwner))
        return QStringLiteral("The file is read-only: ") + path;
    QFile stored(path);
    if (!stored.remove())
        return stored.errorString() + ": " + path;
    return {};
}

QString DeleteFileRow(platform::Database& db, const QString& fileId)
{
    bool numeric = false;
    const qlonglong id = fileId.trimmed().toLongLong(&numeric);
    if (!numeric)
        return QStringLiteral("The file number \"%1\" is no number.").arg(fileId);
    return db.exec("DELETE FROM pacs.tblFile WHERE file_id = ?", {id}).error;
}

bool RemoveViewerImage(ViewerImages& images, const QString& fileName)
{
    for (int i = 1; i <= images.Count(); ++i) {
        const platform::DicomAttribute fileId = images.Item(i)->dicom().item(0x0004, 0x1500);
        if (fileId.exists && fileId.valueItem(0).toString() == fileName)
            return images.Remove(i);
    }
    return false;
}
