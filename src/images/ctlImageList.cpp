#include "images/ctlImageList.h"

#include "core/AppContext.h"
#include "core/frmTransaction.h"
#include "platform/Database.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

struct GridColumn {
    int twips;
    const char* caption;
};
const GridColumn kColumns[ctlImageList::ColumnCount] = {
    {1100, "Status"}, {1300, "Type"}, {2000, "FileName"}, {1100, "Server"},
    {1800, "Folder Server"}, {1100, "FileID"}, {1800, "FileDir"},
};

// A stored file's type: its extension after the first dot, "Image" for dcm and "Video" for avi.
QString typeOf(const QString& fileName)
{
    const int dot = fileName.indexOf('.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1);
    if (extension == QLatin1String("dcm"))
        return QStringLiteral("Image");
    if (extension == QLatin1String("avi"))
        return QStringLiteral("Video");
    return extension;
}

}

ctlImageList::ctlImageList(AppContext& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    setObjectName("ctlImageList1");
    grdFiles = new QTableWidget(this);
    grdFiles->setObjectName("grdFiles");
    grdFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFiles->verticalHeader()->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grdFiles);
    GrdFilesSetHeader();
}

void ctlImageList::GrdFilesSetHeader()
{
    grdFiles->setColumnCount(ColumnCount);
    QStringList captions;
    for (int c = 0; c < ColumnCount; ++c) {
        captions << kColumns[c].caption;
        grdFiles->setColumnWidth(c, kColumns[c].twips / 15);
    }
    grdFiles->setHorizontalHeaderLabels(captions);
}

void ctlImageList::LoadImages()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    grdFiles->clear();
    grdFiles->setRowCount(0);
    GrdFilesSetHeader();
    QString transNo;
    if (m_app.windows.isLoaded("frmTransaction"))
        transNo = m_app.windows.get<frmTransaction>()->txtTransNo->text();
    const platform::SqlResult r = m_app.db().query(
        "SELECT server_name, server_folder, file_id, filedir, filename FROM pacs.tblFile WHERE trans_no = ?",
        {transNo});
    QApplication::restoreOverrideCursor();
    if (!r.ok()) {
        m_app.prompter.message("Problem loading. " + r.error);
        return;
    }
    for (int i = 0; i < r.rows.size(); ++i) {
        const QString fileName = r.text(i, "filename");
        GrdFilesAddImage("Saved", typeOf(fileName), r.text(i, "server_name"), r.text(i, "server_folder"),
                         r.text(i, "filedir"), fileName, r.text(i, "file_id"));
    }
}

void ctlImageList::GrdFilesAddImage(const QString& Status, const QString& FileType, const QString& ServerName,
                                    const QString& ServerFolder, const QString& FileDir, const QString& filename,
                                    const QString& FileID)
{
    const int row = grdFiles->rowCount();
    grdFiles->insertRow(row);
    const QString cells[ColumnCount] = {Status, FileType, filename, ServerName, ServerFolder, FileID, FileDir};
    for (int c = 0; c < ColumnCount; ++c)
        grdFiles->setItem(row, c, new QTableWidgetItem(cells[c]));
}

QString ctlImageList::cell(int row, Column column) const
{
    const QTableWidgetItem* item = grdFiles->item(row, column);
    return item ? item->text() : QString();
}

int ctlImageList::rowCount() const
{
    return grdFiles->rowCount();
}

QString ctlImageList::GetFilePath(int row) const
{
    // Joined as they stand: a doubled separator is harmless, a missing one is not added elsewhere either.
    const QString status = cell(row, Status);
    if (status == QLatin1String("New"))
        return cell(row, FileDir) + '/' + cell(row, FileName);
    if (status != QLatin1String("Saved"))
        return {};
    bool numeric = false;
    const bool overridden = m_app.g.gOverrideImgPath.trimmed().toDouble(&numeric) == 1 && numeric;
    const QString root = overridden ? m_app.g.gServerName : cell(row, Server);
    return QStringList{root, cell(row, FolderServer), cell(row, FileDir), cell(row, FileName)}.join('/');
}
