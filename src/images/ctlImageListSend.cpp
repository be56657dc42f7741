#include "images/ctlImageList.h"

#include "core/AppContext.h"
#include "core/WaitCursor.h"
#include "images/LoadViewerImages.h"
#include "images/StudySend.h"
#include "platform/Prompter.h"
#include "viewer/DicomViewer.h"
#include "viewer/MediaPlayerControl.h"
#include "viewer/frmImageViewer.h"
#include "viewer/frmVideo.h"


namespace {

std::vector<ImageListFile> listFiles(const ctlImageList& list)
{
    std::vector<ImageListFile> files;
    for (int row = 0; row < list.rowCount(); ++row)
        files.push_back({list.cell(row, ctlImageList::Type), list.cell(row, ctlImageList::FileName),
                         list.GetFilePath(row)});
    return files;
}

}

void ctlImageList::cmdOpenImage_Click()
{
    if (rowCount() == 0)
        return;
    // Like the grid's current row, the first row stands for the selection until another is chosen.
    const int row = std::max(selectedRow(), 0);
    const ImageListKind kind = kindOf(cell(row, Type));
    if (holdsImage(kind)) {
        auto* viewer = m_app.windows.get<frmImageViewer>();
        if (!viewer)
            return;
        // A viewer already on screen keeps its images, so opening again adds no copies.
        if (!viewer->isVisible()) {
            QStringList problems;
            {
                const WaitCursor wait;
                problems = LoadViewerImages(viewer->Viewer->Images(), listFiles(*this));
            }
            for (const QString& problem : problems)
                m_app.prompter.message(problem);
        }
        m_app.windows.show(QStringLiteral("frmImageViewer"));
    } else if (kind == ImageListKind::Video) {
        if (auto* video = m_app.windows.get<frmVideo>()) {
            video->Video->setFilename(GetFilePath(row));
            m_app.windows.show(QStringLiteral("frmVideo"));
        }
    }
}

void ctlImageList::cmdSendToPACS_Click()
{
    if (rowCount() == 0)
        return;
    const WaitCursor wait;
    SendStudy(m_app, listFiles(*this));
}
