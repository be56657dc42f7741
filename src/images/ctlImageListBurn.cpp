/*
 * Stages every listed file for a disc burn and runs the burn window modally over the staged copy.
 * Paths come from the session's rows through rowFilePath, and leftovers of a killed run are
 * cleared before new staging, all under a wait cursor. Staging notes go to both the log and the
 * burn window, and the staged folder is removed once the modal window returns.
 */
#include "core/ops/Log.h"
#include "core/ops/StudySession.h"
#include "images/ctlImageList.h"
#include "images/neroFiddlesCOMForm.h"
#include "images/ops/BurnLeftovers.h"
#include "images/ops/BurnStaging.h"
#include "images/ops/StudyRows.h"
#include "platform/DurableFiles.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/WaitCursor.h"

void ctlImageList::BurnCD2()
{
    const StudySession& session = m_app.session();
    const ImageStation station = m_app.imageStation();
    std::vector<BurnSource> files;
    for (const ImageListRow& row : session.rows())
        files.push_back({rowFilePath(row, station), row.fileName});
    if (files.empty()) {
        m_app.prompter.message(QStringLiteral("There are no files to burn."), platform::Prompter::Icon::Exclamation);
        return;
    }
    // Without an open study the accession is "", and that is what staging and the window get.
    const QString accession = session.study() ? session.study()->transNo : QString();
    Staging staging;
    {
        const WaitCursor wait;
        // What a killed run left: its staging copies, its partial image where images were last written.
        RemoveBurnLeftovers(LastImageFolder(m_app.settings), platform::programStarted());
        staging = StageForBurning(accession, files, m_app.dataFolder);
    }
    if (!staging.error.isEmpty()) {
        m_app.prompter.message(staging.error, platform::Prompter::Icon::Critical);
        return;
    }
    auto* burn = m_app.windows.get<neroFiddlesCOMForm>();
    // The shared burn window is put under this list's top window; its own flags are kept, so it
    // stays a separate window.
    burn->setParent(window(), burn->windowFlags());
    // The window's folder path ends in a slash.
    burn->valDirPath = staging.folder + '/';
    burn->valStudyID = accession;
    for (const QString& note : staging.notes) {
        m_app.links().log().LogMessage(note);
        burn->AddMessage(note);
    }
    m_app.windows.showModal<neroFiddlesCOMForm>();
    // The window removes it as it closes; this covers a window that never ran.
    RemoveStaging(staging.folder);
}
