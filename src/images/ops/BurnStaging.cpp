/*
 * Builds and removes the per-run copy of a study that a burn reads. StageForBurning makes a
 * temporary private folder named with the process id, makes the accession-named folder inside it,
 * and copies the listed files and then the player program under unique names. Any failure after
 * the private folder exists goes through failed, which deletes the partial copy. StagedDisc later
 * lists the staged files as the disc layout, and RemoveStaging deletes the staging folder and its
 * private parent.
 */
#include "images/ops/BurnStaging.h"

#include "images/ops/ServerSave.h"
#include "platform/FileCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace {

const QString& kPrivatePrefix = kBurnStagingPrefix;

// "name-2.dcm", "name-3.dcm", ... : the first that no staged file has.
QString freeName(const QString& name, const QSet<QString>& taken)
{
    if (!taken.contains(name))
        return name;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : '.' + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix);
        if (!taken.contains(candidate))
            return candidate;
    }
}

// The returned Staging has an empty folder and no notes, so callers see only the error.
Staging failed(const QString& folder, const QString& error)
{
    RemoveStaging(folder);
    return {{}, {}, error};
}

}

Staging StageForBurning(const QString& accession, const std::vector<BurnSource>& files, const QString& dataFolder)
{
    // Checked before anything is created, so this failure has nothing to remove.
    if (const QString problem = folderNameProblem(accession); !problem.isEmpty())
        return {{}, {},
            QStringLiteral("The accession number \"%1\" cannot name the disc's folder: %2.").arg(accession, problem)};
    // The process id in the name lets RemoveBurnLeftovers keep folders of a program still running;
    // QTemporaryDir fills the XXXXXX part randomly.
    QTemporaryDir root(QDir::tempPath() + '/' + kPrivatePrefix + QString::number(QCoreApplication::applicationPid())
        + QStringLiteral("-XXXXXX"));
    if (!root.isValid())
        return {{}, {}, QStringLiteral("No staging folder could be made: ") + root.errorString()};
    // The private folder must outlive root; RemoveStaging deletes it later.
    root.setAutoRemove(false);
    const QString folder = root.filePath(accession);
    // failed still goes through RemoveStaging, which removes the empty private folder around it.
    if (!QDir().mkdir(folder))
        return failed(folder, QStringLiteral("No staging folder could be made: ") + folder);

    std::vector<BurnSource> toStage = files;
    const QString player = dataFolder + '/' + kPlayerProgram;
    // Added after the study files, so on a name clash a study file keeps its own name and the
    // player gets the number.
    if (QFileInfo(player).isFile())
        toStage.push_back({player, kPlayerProgram});

    Staging staging {folder, {}, {}};
    QSet<QString> taken;
    // The staging folder goes once the burn has read it: its copies need not reach the disk.
    platform::NewFilesFolder target(
        folder, platform::NewFilesFolder::Way::Best, platform::NewFilesFolder::Keeping::Scratch);
    for (const BurnSource& file : toStage) {
        // Each listed name is checked before copying, as it becomes a file name on the disc.
        if (const QString problem = folderNameProblem(file.fileName); !problem.isEmpty())
            return failed(
                folder, QStringLiteral("The file name \"%1\" cannot go on the disc: %2.").arg(file.fileName, problem));
        if (!QFileInfo(file.path).isFile())
            return failed(folder, QStringLiteral("The file %1 is not there.").arg(file.path));
        const QString name = freeName(file.fileName, taken);
        const platform::CopyOutcome copy = target.copyIn(file.path, name);
        if (copy.kind != platform::CopyOutcome::Kind::Copied)
            return failed(folder, QStringLiteral("The file %1 could not be staged: %2").arg(file.path, copy.error));
        // Only names actually copied are marked taken, so the next clash gets the lowest free
        // number.
        taken.insert(name);
        if (name != file.fileName)
            staging.notes << QStringLiteral("Two files are named %1: %2 goes on the disc as %3.")
                                 .arg(file.fileName, file.path, name);
    }
    return staging;
}

void RemoveStaging(const QString& folder)
{
    // An empty folder, as a failed staging returns, removes nothing.
    if (folder.isEmpty())
        return;
    const QFileInfo info(QDir::cleanPath(folder));
    const QString parent = info.absolutePath();
    QDir(info.absoluteFilePath()).removeRecursively();
    // Only a private folder this program made is removed with it, and only once it is empty.
    if (QFileInfo(parent).fileName().startsWith(kPrivatePrefix))
        QDir().rmdir(parent);
}

platform::DiscLayout StagedDisc(const QString& folder, const QString& studyId)
{
    // Only plain files are listed, hidden ones included; subfolders and their contents stay off
    // the disc.
    platform::DiscLayout layout {QStringLiteral("TevRan_PACS"), studyId, {}};
    const QDir dir(folder);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden))
        layout.files.push_back({file.absoluteFilePath(), file.fileName()});
    return layout;
}
