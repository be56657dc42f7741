#include "images/ctlImageList.h"

#include "images/ops/FileDelete.h"
#include "images/ops/ServerSave.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/WaitCursor.h"
#include "ui/modMain.h"
#include "viewer/ops/ViewerImages.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>

namespace {

QString openTransNo(AppContext& app)
{
    const std::optional<OpenStudy> study = app.links().openStudy();
    return study ? study->transNo : QString();
}

}

void ctlImageList::cmdSave_Click()
{
    saveNewFiles();
}

bool ctlImageList::saveNewFiles()
{
    PreparedFolder prepared;
    {
        const WaitCursor wait;
        prepared = PrepareServerFolder({m_app.g.gServerName, m_app.g.gServerFolder, m_app.g.gAcquireModality,
            openTransNo(m_app), QDate::currentDate()});
    }
    gImgFolder = prepared.paths;
    if (!prepared.refusal.isEmpty()) {
        m_app.prompter.message(prepared.refusal);
        return false;
    }
    for (const QString& failure : prepared.failures)
        m_app.prompter.message(failure);

    const WaitCursor wait;
    m_saveComplete = false;
    SaveImgVid();
    if (m_saveComplete) {
        LoadImages();
        modMain::LogMessage(m_app, "Done.");
    }
    return m_saveComplete;
}

int ctlImageList::newRowCount() const
{
    int count = 0;
    for (int row = 0; row < rowCount(); ++row)
        count += cell(row, Status) == QLatin1String("New");
    return count;
}

void ctlImageList::discardNewFiles()
{
    ViewerImages* images = m_app.links().loadedViewerImages();
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (cell(row, Status) != QLatin1String("New"))
            continue;
        const QString path = GetFilePath(row);
        if (liesInside(path, m_app.g.gTempFolder)) {
            if (const QString error = DeleteStoredFile(path); !error.isEmpty())
                m_app.prompter.message(error);
        }
        if (images)
            RemoveViewerImage(*images, cell(row, FileName));
        grdFiles->removeRow(row);
    }
}

void ctlImageList::SaveImgVid()
{
    const FileRecord record {openTransNo(m_app), m_app.g.gServerName,
        m_app.g.gServerFolder + '/' + m_app.g.gAcquireModality, modMain::ComputerName(), m_app.gUser.UserID};
    QVector<FileToSave> files;
    for (int row = 0; row < rowCount(); ++row) {
        if (cell(row, Status) == QLatin1String("New"))
            files.push_back({GetFilePath(row), cell(row, FileName)});
    }
    if (const QString failure = SaveFiles(m_app.db(), record, gImgFolder, files); !failure.isEmpty()) {
        m_app.prompter.message(failure);
        return;
    }
    m_saveComplete = true;
}

void ctlImageList::cmdDel_Click()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString status = cell(row, Status);
    const QString path = GetFilePath(row);
    // A "New" row may point at a file of the user's own (an imported DICOM file): only files the workstation made
    // in its temporary folder go with the row.
    const bool ownFile = status == QLatin1String("New") && !liesInside(path, m_app.g.gTempFolder);
    if (!ownFile && !path.isEmpty()) {
        if (const QString error = DeleteStoredFile(path); !error.isEmpty())
            m_app.prompter.message(error);
    }
    if (status == QLatin1String("Saved")) {
        if (const QString error = DeleteFileRow(m_app.db(), cell(row, FileID)); !error.isEmpty())
            m_app.prompter.message(error);
    }
    if (ViewerImages* images = m_app.links().loadedViewerImages())
        RemoveViewerImage(*images, cell(row, FileName));
    grdFiles->removeRow(row);
}
