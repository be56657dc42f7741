/*
 * The study list window: filter boxes, a thirteen-column grid of studies and buttons that open the
 * other windows. Search_Exam builds a StudyListFilter from the boxes and the globals, runs
 * queryStudyList and fills the grid. Opening a row and "New / Acquire" go out as
 * openStudyRequested and newStudyRequested, which the constructor routes to the study editor.
 * Closing this window saves its placement and ends the application's event loop.
 */
#include "core/frmMain.h"

#include "core/frmTransaction.h"
#include "core/ops/StudyListQuery.h"
#include "platform/Database.h"
#include "platform/DateText.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/modGeneral.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

struct GridColumn {
    // The designed width in twips; setUpGrid divides it by 15 to get pixels.
    int twips;
    const char* caption;
};

const GridColumn kColumns[] = {
    {900, "Trans. Id."},
    {1200, "Trans. No."},
    {700, "Modality"},
    {1200, "Patient ID"},
    {1200, "HospNum"},
    {2000, "Last Name"},
    {2000, "First Name"},
    {2000, "Middle Name"},
    {1200, "Birth Date"},
    {1700, "Sex"},
    {1300, "Exam"},
    {2200, "StudyDate"},
    {1200, "FileNo"},
};
constexpr int kColumnCount = int(sizeof kColumns / sizeof kColumns[0]);
// The grid puts result column c into grid column c, so these indexes follow both kColumns and the
// query's column order; SelectedTransNo reads this one.
constexpr int kTransNoColumn = 1;

constexpr int kBirthDateColumn = 8;
constexpr int kStudyDateColumn = 11;

QString cellText(const QVariant& v, int column)
{
    // Date columns come as dates from PostgreSQL and as ISO text from SQLite: both show in the one date form.
    if (column == kBirthDateColumn || column == kStudyDateColumn)
        return datetext::text(v);
    // A null value shows as an empty cell.
    return v.isNull() ? QString() : v.toString();
}

}

frmMain::frmMain(AppContext& app) : QMainWindow(nullptr), m_app(app)
{
    setObjectName("frmMain");
    setWindowTitle("TEVRAN TALVINOREX");
    resize(1100, 640);
    buildControls();

    modGeneral::RestoreWindowPlacement(m_app, *this);
    // Shows the stored capture source, or the prompt text when none is stored.
    lblSource->setText(m_app.settings.get("RADOVURURI", "ACQUIRE", "Source", "(select source first)"));
    statBarPanel1->setText("Login: " + m_app.g.gUserName + " (" + m_app.gUser.UserID + ")");
    // The Patients button is offered only when gUseHospPat is 0.
    sbtnPatient->setVisible(m_app.g.gUseHospPat == 0);
    dtPicker->setDate(QDate::currentDate());
    // View stays disabled until a search fills the grid; Search_Exam turns it on and off.
    sbtnView->setEnabled(false);
    // The columns must exist before Search_Exam fills rows. The first search lists today's
    // studies, because Exam Date is checked and the picker holds today's date.
    setUpGrid();
    Search_Exam();
}

void frmMain::buildControls()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);

    fraTop = named(new QFrame(central), "fraTop");
    lblLastname = named(new QLabel("&Last Name:", fraTop), "lblLastname");
    txtLastname = named(new QLineEdit(fraTop), "txtLastname");
    lblLastname->setBuddy(txtLastname);
    optAll = named(new QRadioButton("&All Exams Requested", fraTop), "optAll");
    optSpecified = named(new QRadioButton("&Exam Date:", fraTop), "optSpecified");
    optSpecified->setChecked(true);
    dtPicker = named(new QDateEdit(fraTop), "dtPicker");
    dtPicker->setCalendarPopup(true);
    dtPicker->setDisplayFormat(datetext::format());
    chkPendingResults = named(new QCheckBox("&Pending Results", fraTop), "chkPendingResults");
    btnFilter = named(new QPushButton("&Search", fraTop), "btnFilter");
    btnFilter->setDefault(true);

    auto* filters = new QGridLayout(fraTop);
    filters->addWidget(lblLastname, 0, 0);
    filters->addWidget(txtLastname, 0, 1, 1, 2);
    filters->addWidget(btnFilter, 0, 3);
    filters->addWidget(optAll, 1, 0);
    filters->addWidget(optSpecified, 1, 1);
    filters->addWidget(dtPicker, 1, 2);
    filters->addWidget(chkPendingResults, 1, 3);
    filters->setColumnStretch(4, 1);

    fgridPacs = named(new QTableWidget(central), "fgridPacs");
    fgridPacs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fgridPacs->setSelectionBehavior(QAbstractItemView::SelectRows);
    fgridPacs->setSelectionMode(QAbstractItemView::SingleSelection);
    fgridPacs->verticalHeader()->hide();

    fraCmd = named(new QFrame(central), "fraCmd");
    cmdAcquire = named(new QPushButton("&New / Acquire", fraCmd), "cmdAcquire");
    sbtnView = named(new QPushButton("&View Exam", fraCmd), "sbtnView");
    sbtnPatient = named(new QPushButton("&Patients", fraCmd), "sbtnPatient");
    sbtnPatient->hide();
    cmdSelectSource = named(new QPushButton("Select Sour&ce", fraCmd), "cmdSelectSource");
    cmdTest = named(new QPushButton("Capture &Test", fraCmd), "cmdTest");
    cmdOptions = named(new QPushButton("&Options", fraCmd), "cmdOptions");
    lblSource = named(new QLabel(fraCmd), "lblSource");
    lblSource->setWordWrap(true);
    auto* buttons = new QVBoxLayout(fraCmd);
    for (QWidget* w :
        {static_cast<QWidget*>(cmdAcquire), static_cast<QWidget*>(sbtnView), static_cast<QWidget*>(sbtnPatient),
            static_cast<QWidget*>(cmdSelectSource), static_cast<QWidget*>(cmdTest), static_cast<QWidget*>(cmdOptions)})
        buttons->addWidget(w);
    buttons->addWidget(lblSource);
    buttons->addStretch();
    fraCmd->setFixedWidth(160);

    auto* left = new QVBoxLayout;
    left->addWidget(fraTop);
    left->addWidget(fgridPacs, 1);
    auto* outer = new QHBoxLayout(central);
    outer->addLayout(left, 1);
    outer->addWidget(fraCmd);

    statBar = named(new QStatusBar(this), "statBar");
    setStatusBar(statBar);
    statBarPanel1 = new QLabel(statBar);
    statBar->addWidget(statBarPanel1, 1);
    statBarPanel2 = new QLabel(statBar);
    statBar->addPermanentWidget(statBarPanel2);

    connect(btnFilter, &QPushButton::clicked, this, &frmMain::Search_Exam);
    connect(txtLastname, &QLineEdit::returnPressed, this, &frmMain::Search_Exam);
    // Escape in the last name box closes the window. Enter in the grid opens the selected study. A
    // mouse press on the date picker or on any child it has now selects Exam Date.
    txtLastname->installEventFilter(this);
    fgridPacs->installEventFilter(this);
    dtPicker->installEventFilter(this);
    for (QWidget* part : dtPicker->findChildren<QWidget*>())
        part->installEventFilter(this);
    // The clicked cell's position is ignored; the grid's current row, which the double click has
    // just set, is opened.
    connect(fgridPacs, &QTableWidget::cellDoubleClicked, this, [this] { OpenSelected(); });
    connect(sbtnView, &QPushButton::clicked, this, [this] { OpenSelected(); });
    connect(cmdAcquire, &QPushButton::clicked, this, &frmMain::newStudyRequested);
    connect(this, &frmMain::newStudyRequested, this, [this] {
        // When the window registry returns no editor, the request is dropped silently.
        if (auto* editor = m_app.windows.get<frmTransaction>())
            editor->NewTransaction();
    });
    connect(this, &frmMain::openStudyRequested, this, [this](const QString& transNo) {
        if (auto* editor = m_app.windows.get<frmTransaction>())
            editor->LoadTransaction(transNo);
    });
    connect(cmdSelectSource, &QPushButton::clicked, this, [this] { m_app.windows.show("frmSelectSource"); });
    connect(cmdTest, &QPushButton::clicked, this, [this] { m_app.windows.show("frmCAPTEST"); });
    connect(cmdOptions, &QPushButton::clicked, this, [this] { m_app.windows.show("frmOptions"); });
    connect(sbtnPatient, &QPushButton::clicked, this, [this] { m_app.windows.show("frmPatient"); });
}

void frmMain::setUpGrid()
{
    // clear() also removes the header labels, so the captions are set again after it.
    fgridPacs->clear();
    fgridPacs->setColumnCount(kColumnCount);
    QStringList captions;
    for (const GridColumn& column : kColumns)
        captions << column.caption;
    fgridPacs->setHorizontalHeaderLabels(captions);
    // A heading wider than its designed column widens it: a cut caption reads as another word.
    for (int c = 0; c < kColumnCount; ++c)
        fgridPacs->setColumnWidth(
            c, std::max(kColumns[c].twips / 15, fgridPacs->horizontalHeader()->sectionSizeHint(c)));
}

void frmMain::Search_Exam()
{
    StudyListFilter filter;
    filter.lastName = txtLastname->text().trimmed();
    filter.examDate = optSpecified->isChecked();
    filter.date = dtPicker->date();
    filter.pendingOnly = chkPendingResults->isChecked();
    filter.modality = m_app.g.gAcquireModality;
    filter.useHospPat = m_app.g.gUseHospPat;

    // The grid and the status panel are emptied before the query, so a failed query leaves an
    // empty list rather than the old one.
    fgridPacs->clearContents();
    fgridPacs->setRowCount(0);
    statBarPanel2->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const StudyListResult result = queryStudyList(m_app.db(), filter);
    // The cursor is restored before any message, so the prompt does not appear under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (!result.ok()) {
        m_app.prompter.message(result.error);
        return;
    }
    // The query returns at most kStudyListLimit rows; more tells that further matches were left
    // out.
    if (result.more)
        statBarPanel2->setText(QStringLiteral("The newest %1 studies are listed; more match. Narrow the search to "
                                              "see older ones.")
                                   .arg(kStudyListLimit));

    if (result.empty()) {
        // One blank row keeps the grid visible. The disabled grid makes SelectedTransNo return
        // empty, so Enter and double click open nothing.
        fgridPacs->setRowCount(1);
        fgridPacs->setEnabled(false);
        sbtnView->setEnabled(false);
        return;
    }
    fgridPacs->setRowCount(int(result.rows.size()));
    // Short rows leave their last cells empty, and cells beyond the thirteen columns are dropped.
    for (int r = 0; r < result.rows.size(); ++r)
        for (int c = 0; c < kColumnCount && c < result.rows[r].size(); ++c)
            fgridPacs->setItem(r, c, new QTableWidgetItem(cellText(result.rows[r][c], c)));
    fgridPacs->setEnabled(true);
    sbtnView->setEnabled(true);
    // The first row is made current, so Enter at once opens the newest listed study.
    fgridPacs->setCurrentCell(0, 0);
    fgridPacs->setFocus();
}

QString frmMain::SelectedTransNo() const
{
    if (!fgridPacs->isEnabled() || fgridPacs->currentRow() < 0)
        return {};
    const QTableWidgetItem* item = fgridPacs->item(fgridPacs->currentRow(), kTransNoColumn);
    // A row without an accession cell gives empty text, which OpenSelected ignores.
    return item ? item->text().trimmed() : QString();
}

void frmMain::OpenSelected()
{
    const QString transNo = SelectedTransNo();
    if (!transNo.isEmpty())
        emit openStudyRequested(transNo);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == txtLastname && key == Qt::Key_Escape) {
            close();
            return true;
        }
        if (watched == fgridPacs && enter) {
            OpenSelected();
            return true;
        }
    }
    // Checked for every event, not only key presses. The press still goes on to the picker, so its
    // calendar opens as usual.
    const bool onPicker =
        watched == dtPicker || (watched->isWidgetType() && dtPicker->isAncestorOf(static_cast<QWidget*>(watched)));
    if (onPicker && event->type() == QEvent::MouseButtonPress)
        optSpecified->setChecked(true);
    // Events not consumed above pass on unchanged.
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::closeEvent(QCloseEvent* event)
{
    modGeneral::SaveWindowPlacement(m_app, *this);
    event->accept();
    // Ends the whole application's event loop, whatever other windows are open.
    QCoreApplication::exit(0);
}
