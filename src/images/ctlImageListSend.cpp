#include "images/ctlImageList.h"

#include "core/ops/StudySession.h"
#include "images/ops/LoadViewerImages.h"
#include "images/ops/StudySend.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/WaitCursor.h"

void ctlImageList::cmdOpenImage_Click()
{
    if (rowCount() == 0)
        return;
    // Like the grid's current row, the first row stands for the selection until another is chosen.
    const int row = std::max(selectedRow(), 0);
    const ImageListKind kind = kindOf(cell(row, Type));
    if (holdsImage(kind)) {
        Links& links = m_app.links();
        // A viewer already on screen keeps its images, so opening again adds no copies.
        if (!links.viewerVisible()) {
            QStringList problems;
            {
                const WaitCursor wait;
                StudySession& session = m_app.session();
                problems = LoadViewerImages(session.viewerImages(), listFiles(session, m_app.imageStation()));
            }
            say(problems);
        }
        links.showViewer();
    } else if (kind == ImageListKind::Video) {
        m_app.links().playClip(GetFilePath(row));
    }
}

void ctlImageList::cmdSendToPACS_Click()
{
    if (rowCount() == 0)
        return;
    const WaitCursor wait;
    // The options are read once, when the send starts.
    const DicomOptions options = m_app.links().dicomOptions();
    const platform::DicomNode node {options.storageNode, options.storagePort, options.callingAE, options.storageAE};
    StudySession& session = m_app.session();
    std::optional<OpenStudy> study = session.study();
    SendStudy(node, listFiles(session, m_app.imageStation()), study, m_app.g.gCompanyName, m_app.links().log());
    if (study)
        session.setImageNumber(study->imageNumber);
}
