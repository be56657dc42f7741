#include "images/ctlImageList.h"

#include "images/ops/LoadViewerImages.h"
#include "images/ops/StudySend.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/WaitCursor.h"

namespace {

std::vector<ImageListFile> listFiles(const ctlImageList& list)
{
    std::vector<ImageListFile> files;
    for (int row = 0; row < list.rowCount(); ++row)
        files.push_back(
            {list.cell(row, ctlImageList::Type), list.cell(row, ctlImageList::FileName), list.GetFilePath(row)});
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
        Links& links = m_app.links();
        // A viewer already on screen keeps its images, so opening again adds no copies.
        if (!links.viewerVisible()) {
            QStringList problems;
            {
                const WaitCursor wait;
                problems = LoadViewerImages(links.viewerImages(), listFiles(*this));
            }
            for (const QString& problem : problems)
                m_app.prompter.message(problem);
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
    const platform::DicomNode node = storageNode(m_app.links().dicomOptions());
    std::optional<OpenStudy> study = m_app.links().openStudy();
    SendStudy(node, listFiles(*this), study, m_app.g.gCompanyName, m_app.links().log());
    if (study)
        m_app.links().setImageNumber(study->imageNumber);
}
