#include "images/ops/BurnLeftovers.h"

#include "images/ops/BurnStaging.h"
#include "platform/DurableFiles.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Beside the capture folder settings, not in the file that chooses the database.
const QString kApplication = QStringLiteral("TevranTalvinorex");
const QString kSection = QStringLiteral("Burn");
const QString kImageFolderKey = QStringLiteral("ImageFolder");

}

void RemoveBurnLeftovers(const QString& imageFolder, const QDateTime& before)
{
    const QDir temporary(QDir::tempPath());
    for (const QFileInfo& folder :
        temporary.entryInfoList({kBurnStagingPrefix + '*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // The private folder's time is that of the staging folder made in it, when "CD Write" began. The system's
        // temporary folder is shared: a program started earlier may still be burning from its own.
        const qint64 owner = folder.fileName().mid(kBurnStagingPrefix.size()).section('-', 0, 0).toLongLong();
        if (folder.lastModified() < before && !platform::otherProcessRunning(owner))
            QDir(folder.absoluteFilePath()).removeRecursively();
    }
    if (!imageFolder.isEmpty())
        platform::removeStalePartials(imageFolder, before);
}

QString LastImageFolder(const platform::SettingsStore& settings)
{
    return settings.get(kApplication, kSection, kImageFolderKey);
}

QString RememberImageFolder(platform::SettingsStore& settings, const QString& folder)
{
    if (folder == LastImageFolder(settings))
        return {};
    return settings.save(kApplication, kSection, kImageFolderKey, folder);
}
