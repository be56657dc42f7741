/*
 * Deletes the files behind image list rows and removes their images from the viewer.
 * DeleteStoredImage first renames the file aside, then deletes its tblFile record, and only then
 * removes the renamed file. If the database refuses, it renames the file back. A crash between
 * those steps leaves a hidden aside file, which leftAside finds on the next delete of the same
 * path. The helpers return "" on success or a reason, which notDeleted wraps into the message
 * shown.
 */
#include "images/ops/FileDelete.h"

#include "platform/Database.h"
#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <filesystem>

bool liesInside(const QString& path, const QString& folder)
{
    const QFileInfo entry(path);
    const QString name = entry.fileName();
    // "." and ".." would name the folder or its parent rather than an entry in it, so they never
    // count as inside.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The entry's own name is not resolved: deleting a link removes the link, not what it points at.
    const QString parent = entry.dir().canonicalPath();
    const QString root = QDir(folder).canonicalPath();
    // canonicalPath gives "" for a path that does not exist, so a missing parent or folder answers
    // false.
    if (parent.isEmpty() || root.isEmpty())
        return false;
    // The appended "/" keeps out a sibling with a longer name: for the root "/data/img", a parent
    // "/data/images" does not start with "/data/img/".
    return parent == root || parent.startsWith(root.endsWith('/') ? root : root + '/');
}

namespace {

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString notDeleted(const QString& path, const QString& reason)
{
    return QStringLiteral("The file %1 could not be deleted: %2.").arg(path, reason);
}

// "" when the file can go; else why it stays. A file that is missing already is the caller's to judge.
QString whyItStays(const QFileInfo& file)
{
    // Checked first because the files of an unreachable folder look missing, and that must not be
    // taken for a file already gone.
    if (!file.dir().exists())
        return QStringLiteral("its folder cannot be reached");
    if (file.exists() && !file.isSymLink() && !(file.permissions() & QFile::WriteOwner))
        return QStringLiteral("it is read-only");
    return {};
}

bool missing(const QFileInfo& file)
{
    // A dangling link has no existing target but is still an entry to delete, so it does not count
    // as missing.
    return !file.exists() && !file.isSymLink();
}

// A name beside the file that no other file of the folder has and no clean-up of partial files takes.
QString asideName(const QString& path)
{
    const QFileInfo file(path);
    return file.dir().filePath(QStringLiteral(".%1.%2.deleting")
                                   .arg(file.fileName())
                                   .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
}

// The file as a delete that a crash cut short left it: renamed aside, its record not deleted; "" when none is.
QString leftAside(const QString& path)
{
    const QFileInfo file(path);
    const QString prefix = QLatin1Char('.') + file.fileName() + QLatin1Char('.');
    // Only names in asideName's form match: exactly sixteen lower-case hex digits and ".deleting"
    // after ".name.", so the aside file of a longer name that starts with this one is not taken.
    // Hidden is listed because these names start with a dot.
    static const QRegularExpression stamp(QStringLiteral("^[0-9a-f]{16}\\.deleting$"));
    for (const QString& entry : file.dir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.startsWith(prefix) && stamp.match(entry.mid(prefix.size())).hasMatch())
            return file.dir().filePath(entry);
    }
    return {};
}

QString renamed(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(fsPath(from), fsPath(to), error);
    return error ? QString::fromStdString(error.message()) : QString();
}

QString removed(const QString& path)
{
    std::error_code error;
    std::filesystem::remove(fsPath(path), error);
    return error ? QString::fromStdString(error.message()) : QString();
}

}

FileDeleted DeleteLocalFile(const QString& path)
{
    const QFileInfo file(path);
    // There is nothing to delete, but the row still goes, with a message naming the path.
    if (missing(file))
        return {true, QStringLiteral("The file was already missing: ") + path};
    if (const QString reason = whyItStays(file); !reason.isEmpty())
        return {false, notDeleted(path, reason)};
    if (const QString reason = removed(path); !reason.isEmpty())
        return {false, notDeleted(path, reason)};
    return {true, {}};
}

FileDeleted DeleteStoredImage(platform::Database& db, const QString& path, const QString& fileId)
{
    bool numeric = false;
    // Checked before anything is touched: " 42 " gives 42, while "4a" deletes nothing.
    const qlonglong id = fileId.trimmed().toLongLong(&numeric);
    if (!numeric)
        return {false, QStringLiteral("The file number \"%1\" is no number: nothing was deleted.").arg(fileId)};
    const QFileInfo file(path);
    if (const QString reason = whyItStays(file); !reason.isEmpty())
        return {false, notDeleted(path, reason)};

    const bool inPlace = !missing(file);
    // A delete a crash cut short between setting the file aside and deleting its record is finished now.
    const QString aside = inPlace ? asideName(path) : leftAside(path);
    // Empty only when the file is not in place and no aside file was left, since a file that is in
    // place always gets an aside name.
    const bool wasMissing = aside.isEmpty();
    if (inPlace) {
        if (const QString reason = renamed(path, aside); !reason.isEmpty())
            return {false, notDeleted(path, reason)};
    }
    if (const QString error = db.exec("DELETE FROM pacs.tblFile WHERE file_id = ?", {id}).error; !error.isEmpty()) {
        QString message =
            QStringLiteral("The database did not delete the record of the file %1: %2.").arg(path, error);
        // A file that an earlier crashed delete set aside also gets its original name back here.
        if (!wasMissing) {
            if (const QString reason = renamed(aside, path); !reason.isEmpty())
                message += QStringLiteral(" The file could not be given its name back (%1): it is now %2.")
                               .arg(reason, aside);
        }
        return {false, message};
    }
    if (wasMissing)
        return {true, QStringLiteral("The file was already missing: %1. Its record is deleted.").arg(path)};
    // The record is gone, so the row goes even when removing the renamed file fails.
    if (const QString reason = removed(aside); !reason.isEmpty())
        return {true,
            QStringLiteral("The record of the file %1 is deleted, but the file could not be removed: %2. "
                           "It remains as %3.")
                .arg(path, reason, aside)};
    return {true, {}};
}

bool RemoveViewerImage(ViewerImages& images, const QString& fileName)
{
    // Items are numbered from 1 to Count, and only the first image whose tag matches is removed.
    for (int i = 1; i <= images.Count(); ++i) {
        const platform::DicomAttribute fileId = images.Item(i)->dicom().item(0x0004, 0x1500);
        if (fileId.exists && fileId.valueItem(0).toString() == fileName)
            return images.Remove(i);
    }
    return false;
}
