/*
 * Builds the study editor's image list, a read-only grid beside a column of buttons and a hidden
 * folder-import box, and keeps the grid a mirror of the study session's rows. Session signals
 * drive the grid: rowsReset redraws it, rowAdded inserts one row, rowRemoved drops one. The cells
 * and paths are always read back from the session by row index, so grid positions must match
 * session indexes. Button clicks are wired to the class's slots.
 */
#include "images/ctlImageList.h"

#include "core/ops/StudySession.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/WaitCursor.h"
#include "ui/modMain.h"
#include "viewer/ops/ViewerImages.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A column's designed width in twips and its header caption.
struct GridColumn {
    int twips;
    const char* caption;
};
// Indexed by Column, so the entries keep the enum's order, as does the pointer array in cell().
const GridColumn kColumns[ctlImageList::ColumnCount] = {
    {1100, "Status"},
    {1300, "Type"},
    {2000, "FileName"},
    {1100, "Server"},
    {1800, "Folder Server"},
    {1100, "FileID"},
    {1800, "FileDir"},
};

}

ctlImageList::ctlImageList(AppContext& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    setObjectName("ctlImageList1");
    grdFiles = named(new QTableWidget(this), "grdFiles");
    // Cells are copies of the session's rows; an edit in the grid would never reach the session.
    grdFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With one selected row at most, selectedRow can take the first range's top row.
    grdFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFiles->verticalHeader()->hide();

    fra1 = named(new QFrame(this), "fra1");
    auto* buttons = new QVBoxLayout(fra1);
    buttons->setContentsMargins(0, 0, 0, 0);
    cmdSave = addButton("cmdSave", "&Save");
    cmdOpenImage = addButton("cmdOpenImage", "&Open");
    cmdSendToPACS = addButton("cmdSendToPACS", "S&end to PACS");
    cmdDel = addButton("cmdDel", "Delete");
    cmdBurn = addButton("cmdBurn", "CD Write");
    cmdImportnon = addButton("cmdImportnon", "Import DICOM file");
    cmdImport = addButton("cmdImport", "Import non-DICOM");
    chkImportFolder = named(new QCheckBox("Import Folder", fra1), "chkImportFolder");
    buttons->addWidget(chkImportFolder);

    fraImport = named(new QGroupBox("Import Folder", fra1), "fraImport");
    auto* importLayout = new QVBoxLayout(fraImport);
    txtFolder = named(new QLineEdit(QDir::tempPath() + QStringLiteral("/tempImages"), fraImport), "txtFolder");
    cmdImportFolder = named(new QPushButton("GO", fraImport), "cmdImportFolder");
    Text1 = named(new QPlainTextEdit(fraImport), "Text1");
    Text1->setReadOnly(true);
    importLayout->addWidget(txtFolder);
    importLayout->addWidget(cmdImportFolder);
    importLayout->addWidget(Text1);
    // Shown only while chkImportFolder is checked, through the toggled connection below.
    fraImport->hide();
    buttons->addWidget(fraImport);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grdFiles, 1);
    layout->addWidget(fra1);
    GrdFilesSetHeader();

    connect(chkImportFolder, &QCheckBox::toggled, fraImport, &QWidget::setVisible);
    connect(cmdSave, &QPushButton::clicked, this, &ctlImageList::cmdSave_Click);
    connect(cmdDel, &QPushButton::clicked, this, &ctlImageList::cmdDel_Click);
    connect(cmdOpenImage, &QPushButton::clicked, this, &ctlImageList::cmdOpenImage_Click);
    connect(cmdBurn, &QPushButton::clicked, this, &ctlImageList::BurnCD2);
    connect(cmdImportnon, &QPushButton::clicked, this, &ctlImageList::cmdImportnon_Click);
    connect(cmdImport, &QPushButton::clicked, this, &ctlImageList::cmdImport_Click);
    connect(cmdImportFolder, &QPushButton::clicked, this, &ctlImageList::cmdImportFolder_Click);
    // A double-click opens the row as the Open button does; the cell's row and column are not
    // passed on.
    connect(grdFiles, &QTableWidget::cellDoubleClicked, this, &ctlImageList::cmdOpenImage_Click);
    connect(cmdSendToPACS, &QPushButton::clicked, this, &ctlImageList::cmdSendToPACS_Click);
    // Bound last, once the grid and header exist, because binding also draws the rows already
    // held.
    bindRows();
}

void ctlImageList::bindRows()
{
    StudySession& session = m_app.session();
    connect(&session, &StudySession::rowsReset, this, &ctlImageList::showRows);
    connect(&session, &StudySession::rowAdded, this, &ctlImageList::showRow);
    // The session's index goes straight to the grid, which relies on both keeping the same order.
    connect(&session, &StudySession::rowRemoved, grdFiles, &QTableWidget::removeRow);
    // A list whose study was closed is on its way out: a later study's rows are another list's.
    connect(&session, &StudySession::studyChanged, this, [this, &session] {
        // Once no study is held, every session connection to this list goes, this one included, so
        // a later study never redraws this grid.
        if (!session.study())
            disconnect(&session, nullptr, this, nullptr);
    });
    showRows();
}

void ctlImageList::say(const QStringList& messages)
{
    // Each message is its own prompt, in order.
    for (const QString& message : messages)
        m_app.prompter.message(message);
}

QPushButton* ctlImageList::addButton(const char* name, const QString& caption)
{
    // The designed size of the column's buttons: 1815 x 495 twips.
    auto* button = named(new QPushButton(caption, fra1), name);
    button->setFixedSize(121, 33);
    fra1->layout()->addWidget(button);
    return button;
}

void ctlImageList::GrdFilesSetHeader()
{
    grdFiles->setColumnCount(ColumnCount);
    QStringList captions;
    for (int c = 0; c < ColumnCount; ++c) {
        captions << kColumns[c].caption;
        // At 15 twips per pixel, 1100 twips gives 73 pixels, the remainder dropped.
        grdFiles->setColumnWidth(c, kColumns[c].twips / 15);
    }
    grdFiles->setHorizontalHeaderLabels(captions);
}

void ctlImageList::LoadImages()
{
    QStringList problems;
    {
        const WaitCursor wait;
        problems = LoadStudyRows(m_app.session(), m_app.db(), m_app.imageStation());
    }
    say(problems);
}

void ctlImageList::GrdFilesAddImage(const QString& Status, const QString& FileType, const QString& ServerName,
    const QString& ServerFolder, const QString& FileDir, const QString& filename, const QString& FileID)
{
    m_app.session().addRow({Status, FileType, ServerName, ServerFolder, FileDir, filename, FileID});
}

void ctlImageList::showRows()
{
    // clear() also removes the header labels, so the header is set again before the rows are
    // drawn.
    grdFiles->clear();
    grdFiles->setRowCount(0);
    GrdFilesSetHeader();
    for (int index = 0; index < rowCount(); ++index)
        showRow(index);
}

void ctlImageList::showRow(int index)
{
    // The index must already be in the session: rowAdded is answered after the row is there.
    const QString cells[ColumnCount] = {cell(index, Status), cell(index, Type), cell(index, FileName),
        cell(index, Server), cell(index, FolderServer), cell(index, FileID), cell(index, FileDir)};
    const bool tracing = modMain::MaintenanceMode(m_app);
    if (tracing) {
        m_app.prompter.message("A");
        m_app.prompter.message(QStringList(std::begin(cells), std::end(cells)).join(" -- "));
    }
    // Inserting at the session's index places an added row where the session has it; during
    // showRows the indexes ascend, so each row is appended.
    grdFiles->insertRow(index);
    for (int c = 0; c < ColumnCount; ++c)
        grdFiles->setItem(index, c, new QTableWidgetItem(cells[c]));
    if (tracing)
        m_app.prompter.message("b");
}

QString ctlImageList::cell(int row, Column column) const
{
    const std::vector<ImageListRow>& rows = m_app.session().rows();
    // A row outside the session's list reads as "" for every column.
    if (row < 0 || row >= int(rows.size()))
        return {};
    const ImageListRow& r = rows[size_t(row)];
    const QString* cells[ColumnCount] = {
        &r.status, &r.fileType, &r.fileName, &r.serverName, &r.serverFolder, &r.fileId, &r.fileDir};
    return *cells[column];
}

int ctlImageList::rowCount() const
{
    return int(m_app.session().rows().size());
}

int ctlImageList::selectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = grdFiles->selectedRanges();
    // Without a selection there are no ranges, hence -1.
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

void ctlImageList::DeleteAll_Click()
{
    // Only the viewer's images go; the session's rows and the grid stay.
    m_app.session().viewerImages().Clear();
}

QString ctlImageList::GetFilePath(int row) const
{
    // Checked against the session's row count; outside it the path is "".
    if (row < 0 || row >= rowCount())
        return {};
    return rowFilePath(m_app.session().rows()[size_t(row)], m_app.imageStation());
}
