/*
 * Builds the shared context, closes all windows before the context's members are destroyed, and
 * finds the read-only data folder by walking up from the executable's directory.
 */
#include "ui/AppContext.h"

#include "images/ops/StudyRows.h"
#include "platform/CaptureDevices.h"
#include "ui/clsCurrentUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>

AppContext::AppContext(platform::SettingsStore& settings, platform::Prompter& prompter, QString dataFolder)
    : settings(settings), prompter(prompter), dataFolder(std::move(dataFolder)), windows(*this),
      captureDeviceNames(platform::captureDeviceNames)
{
}

AppContext::~AppContext()
{
    // Closing the windows here means none of them is still open when m_session and m_links are
    // destroyed.
    windows.closeAll();
}

ImageStation AppContext::imageStation() const
{
    return {g.gServerName, g.gOverrideImgPath, g.gTempFolder, g.gServerFolder, g.gAcquireModality,
        QSysInfo::machineHostName().left(255), gUser.UserID};
}

platform::Database& AppContext::db()
{
    return gCurrentUser->SQLConnection();
}

QString programDataFolder()
{
    // Installed beside the executables of the build tree; tests and benchmarks sit a level or two below them.
    QDir dir(QCoreApplication::applicationDirPath());
    // Looks in the executable's folder and at most three folders above it. The result is empty
    // when none of them has share/talvinorex or the root is reached first.
    for (int up = 0; up < 4; ++up) {
        if (dir.exists(QStringLiteral("share/talvinorex")))
            return dir.absoluteFilePath(QStringLiteral("share/talvinorex"));
        if (!dir.cdUp())
            break;
    }
    return {};
}
