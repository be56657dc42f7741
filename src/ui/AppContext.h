#pragma once

#include "core/ops/StudySession.h"
#include "ui/Globals.h"
#include "ui/Links.h"
#include "ui/Windows.h"
#include "ui/clsUser.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {
class Database;
class Prompter;
class SettingsStore;
}
class clsCurrentUser;
struct ImageStation;

// Everything a window reaches beyond itself: settings store, prompter, the windows, the signed-in user and the
// one database connection. The program builds one at start-up; tests build their own from their own parts.
class AppContext {
public:
    AppContext(platform::SettingsStore& settings, platform::Prompter& prompter, QString dataFolder);
    ~AppContext();

    platform::SettingsStore& settings;
    platform::Prompter& prompter;
    // The per-user folder the program writes to (the "program folder" of files it writes).
    const QString dataFolder;

    Globals g;
    clsUser gUser;
    std::unique_ptr<clsCurrentUser> gCurrentUser;

    // The open study, its image rows and the viewer's images: what the windows of every subsystem share.
    StudySession& session() { return m_session; }
    // The station's settings and user as the image list's operations take them.
    ImageStation imageStation() const;

    Windows windows;

    // The capture devices present, asked afresh at each call; tests hand in their own list for cards they lack.
    std::function<QStringList()> captureDeviceNames;
    // The running number of the still-capture window's files: kept for the whole program run, across the window's
    // closing and reopening.
    short stillCaptureCounter = 0;
    // The running number of the video capture window's stills and clips, one counter for both, kept likewise.
    short videoCaptureCounter = 0;
    // The running number of the older driver path's still-capture window, kept likewise.
    short driverCaptureCounter = 0;
    // The viewer says it has no images to manipulate once in a program run; later asks go unanswered, also across
    // the window's closing and reopening.
    bool viewerToldNoImages = false;

    // The sign-in component's open connection.
    platform::Database& db();

    // What windows ask of the windows of other subsystems; set with the windows by the program's composition root.
    Links& links() { return *m_links; }
    void setLinks(std::unique_ptr<Links> links) { m_links = std::move(links); }

private:
    // Outlives every window bound to it: the destructor closes the windows first.
    StudySession m_session;
    std::unique_ptr<Links> m_links;
};

// The folder of the program's read-only data (schema, report template), beside the executable.
QString programDataFolder();
