/*
 * Patient picker dialog. setRequest sets UsePacsPatients from the request (1 for the local
 * register) and clears any earlier pick. Showing the dialog restores its saved placement once and
 * hides the in/out-patient choice for the local register. Search fills the grid from a source
 * chosen by UsePacsPatients and the radio buttons. Select, a double-click or Enter on the grid
 * copies the current row's seven cells into m_picked and accepts. Close, Esc and the close box
 * clear the pick; both accepting and cancelling save the window placement.
 */
#include "refdata/frmSelectPatient.h"

#include "platform/Prompter.h"
#include "refdata/RefGrid.h"
#include "refdata/ops/PatientSearch.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/UpperCaseKeys.h"
#include "ui/modGeneral.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// btnSelect_Click copies the cells of a row in this order, and a row whose second column (RegNum)
// is empty cannot be picked.
const QStringList kHeadings = {"HospNum", "RegNum", "Last Name", "First Name", "Middle Name", "Birth Date", "Sex"};
// Column widths in pixels (1300, 1300, 2500, 2500, 2000, 1500 and 1000 twips).
const int kWidths[] = {87, 87, 167, 167, 133, 100, 67};

}

frmSelectPatient::frmSelectPatient(AppContext& app) : m_app(app)
{
    setObjectName(QStringLiteral("frmSelectPatient"));
    setWindowTitle(QStringLiteral(" Patients "));

    lblSearch = named(new QLabel(QStringLiteral("&Last Name:")), "lblSearch");
    txtSearch = named(new QLineEdit, "txtSearch");
    lblSearch->setBuddy(txtSearch);
    installUpperCaseKeys(txtSearch);
    // Enter in the search box clicks Search, so the search runs under the wait cursor.
    refgrid::onEnter(txtSearch, [this] { btnSearch->click(); });

    fraPatType = named(new QGroupBox(QStringLiteral("Pat Type")), "fraPatType");
    optIN = named(new QRadioButton(QStringLiteral("&In-patient")), "optIN");
    optOut = named(new QRadioButton(QStringLiteral("&Out-patient")), "optOut");
    // In-patients are searched unless Out-patient is chosen.
    optIN->setChecked(true);
    auto* typeLayout = new QHBoxLayout(fraPatType);
    typeLayout->addWidget(optIN);
    typeLayout->addWidget(optOut);
    // Stays hidden; it holds "I" or "O" for the type searched last, read back through PatType.
    lblPatType = named(new QLabel, "lblPatType");
    lblPatType->hide();

    fgridUser = named(new QTableWidget, "fgridUser");
    fgridUser->verticalHeader()->hide();
    fgridUser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fgridUser->setSelectionBehavior(QAbstractItemView::SelectRows);
    fgridUser->setSelectionMode(QAbstractItemView::SingleSelection);
    // Enter on the list picks the current row, as Select and a double-click do.
    refgrid::onEnter(fgridUser, [this] { btnSelect_Click(); });
    setUpGrid();

    fraCommand = named(new QWidget, "fraCommand");
    btnSearch = refgrid::button(QStringLiteral("&Search"), "btnSearch");
    btnSelect = refgrid::button(QStringLiteral("S&elect"), "btnSelect");
    cmdNewPat = refgrid::button(QStringLiteral("&Add Patient"), "cmdNewPat");
    btnClose = refgrid::button(QStringLiteral("&Close"), "btnClose");
    auto* commands = new QVBoxLayout(fraCommand);
    for (QPushButton* b : {btnSearch, btnSelect, cmdNewPat, btnClose})
        commands->addWidget(b);
    commands->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(lblSearch);
    top->addWidget(txtSearch, 1);
    top->addWidget(fraPatType);
    top->addWidget(lblPatType);
    auto* grid = new QGridLayout(this);
    grid->addLayout(top, 0, 0);
    grid->addWidget(fgridUser, 1, 0);
    grid->addWidget(fraCommand, 0, 1, 2, 1);
    // This is the first size only; showEvent restores the saved placement the first time the
    // dialog shows.
    resize(1000, 480);

    connect(btnSearch, &QPushButton::clicked, this, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        fgridUser_refresh();
        QApplication::restoreOverrideCursor();
    });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelect_Click(); });
    connect(fgridUser, &QTableWidget::cellDoubleClicked, this, [this] { btnSelect_Click(); });
    connect(cmdNewPat, &QPushButton::clicked, this, [this] { cmdNewPat_Click(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
}

QString frmSelectPatient::PatType() const
{
    return lblPatType->text();
}

void frmSelectPatient::showEvent(QShowEvent* event)
{
    // The caller sets UsePacsPatients after the picker is created, so the source is read when it shows.
    if (!m_placed) {
        modGeneral::RestoreWindowPlacement(m_app, *this);
        m_placed = true;
    }
    // The in/out-patient choice is hidden for the local register, because fgridUser_refresh
    // ignores the radio buttons then.
    fraPatType->setVisible(UsePacsPatients != 1);
    QDialog::showEvent(event);
}

void frmSelectPatient::setUpGrid()
{
    fgridUser->setColumnCount(kHeadings.size());
    fgridUser->setHorizontalHeaderLabels(kHeadings);
    for (int c = 0; c < kHeadings.size(); ++c)
        fgridUser->setColumnWidth(c, kWidths[c]);
}

void frmSelectPatient::fgridUser_refresh()
{
    // The type is recorded when the search runs, so PatType describes the listed rows even if the
    // radio button changes afterwards.
    lblPatType->setText(optIN->isChecked() ? QStringLiteral("I") : QStringLiteral("O"));
    const QString text = txtSearch->text().trimmed();
    fgridUser->clearContents();
    fgridUser->setRowCount(0);

    using patientsearch::Source;
    // UsePacsPatients equal to 1 picks the local register whatever the radio buttons say; any
    // other value picks in- or out-patients by the radio button.
    const Source source = UsePacsPatients == 1 ? Source::Local
        : optIN->isChecked()                   ? Source::InPatients
                                               : Source::OutPatients;
    const patientsearch::Result found = patientsearch::search(m_app.db(), source, text);
    // An error is reported, but the grid is still filled from whatever rows came back.
    if (!found.error.isEmpty())
        m_app.prompter.message(found.error, platform::Prompter::Icon::Critical);

    if (found.rows.isEmpty()) {
        // With no rows, the grid shows one blank row and is disabled; btnSelect_Click refuses a
        // disabled grid, so nothing can be picked.
        fgridUser->setRowCount(1);
        fgridUser->setEnabled(false);
    } else {
        fgridUser->setEnabled(true);
        fgridUser->setRowCount(found.rows.size());
        for (int r = 0; r < found.rows.size(); ++r)
            for (int c = 0; c < found.rows[r].size(); ++c)
                fgridUser->setItem(r, c, new QTableWidgetItem(found.rows[r][c]));
        // The first row becomes current and the grid takes focus, so Enter picks it straight away.
        fgridUser->setCurrentCell(0, 0);
        fgridUser->setFocus();
    }
    setUpGrid();
}

void frmSelectPatient::btnSelect_Click()
{
    const int row = fgridUser->currentRow();
    // Nothing is picked when there is no current row or when the grid was disabled by an empty
    // search.
    if (row < 0 || !fgridUser->isEnabled())
        return;
    // A cell that was never filled reads as empty text.
    auto cell = [&](int c) {
        const QTableWidgetItem* item = fgridUser->item(row, c);
        return item ? item->text() : QString();
    };
    if (cell(1).isEmpty())
        return;
    // The seven cells go into the pick in column order: HospNum, RegNum, last, first and middle
    // name, birth date, sex.
    m_picked = PickedPatient {cell(0), cell(1), cell(2), cell(3), cell(4), cell(5), cell(6)};
    modGeneral::SaveWindowPlacement(m_app, *this);
    accept();
}

void frmSelectPatient::setRequest(const PickedPatient::Request& request)
{
    // Any request not for the local register sets 0, which makes searches use the hospital tables.
    UsePacsPatients = request.localRegister ? 1 : 0;
    // An earlier choice is cleared so picked() stays empty until a row is chosen for this request.
    m_picked.reset();
}

void frmSelectPatient::reject()
{
    // A cancelled picker reports no choice.
    m_picked.reset();
    modGeneral::SaveWindowPlacement(m_app, *this);
    QDialog::reject();
}

void frmSelectPatient::cmdNewPat_Click()
{
    // The add dialog refreshes only the register window, so a patient added here appears in this
    // list after the next search.
    m_app.windows.showModal(QStringLiteral("frmPatient_Add"));
}
