/*
 * Window that lists local patients by last name and lets the user add, edit and delete them. The
 * grid is set up here rather than by refgrid::make, with a hidden first column, and
 * fgridUser_refresh refills it from patientsearch. Every action reads the patient id from column 1
 * of the current row through currentPatientId. Add and Edit open other windows through the app's
 * window registry. Delete refuses a patient that patientstore reports as having studies, asks for
 * confirmation, and then relists.
 */
#include "refdata/frmPatient.h"

#include "platform/Prompter.h"
#include "refdata/RefGrid.h"
#include "refdata/frmPatient_Edit.h"
#include "refdata/ops/PatientSearch.h"
#include "refdata/ops/PatientStore.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/UpperCaseKeys.h"
#include "ui/WaitCursor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using Icon = platform::Prompter::Icon;
using Buttons = platform::Prompter::Buttons;

// The empty first heading belongs to column 0, which setUpGrid hides.
const QStringList kHeadings = {"", "Patient ID", "Last Name", "First Name", "Middle Name"};
// Column widths in pixels (0, 1500, 1900, 1900 and 1900 twips).
const int kWidths[] = {0, 100, 127, 127, 127};

}

frmPatient::frmPatient(AppContext& app) : QWidget(nullptr), m_app(app)
{
    setObjectName(QStringLiteral("frmPatient"));
    setWindowTitle(QStringLiteral(" Patients "));

    auto* lblSearch = new QLabel(QStringLiteral("Last Name:"));
    txtSearch = named(new QLineEdit, "txtSearch");
    lblSearch->setBuddy(txtSearch);
    installUpperCaseKeys(txtSearch);
    // Enter in the search box and in the grid is handled by eventFilter.
    txtSearch->installEventFilter(this);

    fgridUser = named(new QTableWidget, "fgridUser");
    fgridUser->verticalHeader()->hide();
    fgridUser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fgridUser->setSelectionBehavior(QAbstractItemView::SelectRows);
    fgridUser->setSelectionMode(QAbstractItemView::SingleSelection);
    fgridUser->installEventFilter(this);
    fraList = named(new QGroupBox(QStringLiteral(" List of Patients ")), "fraList");
    auto* listLayout = new QVBoxLayout(fraList);
    listLayout->addWidget(fgridUser);
    setUpGrid();

    btnSearch = refgrid::button(QStringLiteral("&Search"), "btnSearch");
    btnAdd = refgrid::button(QStringLiteral("&Add New"), "btnAdd");
    btnEdit = refgrid::button(QStringLiteral("&Edit"), "btnEdit");
    btnDelete = refgrid::button(QStringLiteral("&Delete"), "btnDelete");
    btnClose = refgrid::button(QStringLiteral("&Close"), "btnClose");
    auto* commands = new QVBoxLayout;
    // Search is not in this column; it sits on the search line.
    for (QPushButton* b : {btnAdd, btnEdit, btnDelete, btnClose})
        commands->addWidget(b);
    commands->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(lblSearch);
    top->addWidget(txtSearch, 1);
    top->addWidget(btnSearch);
    auto* grid = new QGridLayout(this);
    grid->addLayout(top, 0, 0);
    grid->addWidget(fraList, 1, 0);
    grid->addLayout(commands, 1, 1);
    resize(620, 420);

    connect(btnSearch, &QPushButton::clicked, this, [this] {
        const WaitCursor wait;
        fgridUser_refresh();
    });
    // Add opens the add window and does not relist afterwards.
    connect(btnAdd, &QPushButton::clicked, this, [this] { m_app.windows.showModal(QStringLiteral("frmPatient_Add")); });
    connect(btnEdit, &QPushButton::clicked, this, &frmPatient::btnEdit_Click);
    connect(fgridUser, &QTableWidget::cellDoubleClicked, this, &frmPatient::btnEdit_Click);
    connect(btnDelete, &QPushButton::clicked, this, &frmPatient::btnDelete_Click);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

void frmPatient::setUpGrid()
{
    fgridUser->setColumnCount(kHeadings.size());
    fgridUser->setHorizontalHeaderLabels(kHeadings);
    for (int c = 0; c < kHeadings.size(); ++c)
        fgridUser->setColumnWidth(c, kWidths[c]);
    fgridUser->setColumnHidden(0, true);
}

void frmPatient::fgridUser_refresh()
{
    // Old items are discarded before the search runs.
    fgridUser->clearContents();
    fgridUser->setRowCount(0);
    const patientsearch::Result found =
        patientsearch::search(m_app.db(), patientsearch::Source::Local, txtSearch->text().trimmed());
    // A read error is reported, but whatever rows came back are still shown.
    if (!found.error.isEmpty())
        m_app.prompter.message(found.error, Icon::Critical);
    // With no rows the grid is disabled, so currentPatientId returns an empty id.
    fgridUser->setEnabled(!found.rows.isEmpty());
    fgridUser->setRowCount(found.rows.size());
    // The search's rows begin with the id twice (as the picker's hospital number and registration number).
    for (int r = 0; r < found.rows.size(); ++r)
        for (int c = 1; c < kHeadings.size(); ++c)
            fgridUser->setItem(r, c, new QTableWidgetItem(found.rows[r].value(c)));
    if (!found.rows.isEmpty())
        fgridUser->setCurrentCell(0, 1);
    // Headings, widths and the hidden column 0 are set again after the refill.
    setUpGrid();
}

QString frmPatient::currentPatientId() const
{
    const int row = fgridUser->currentRow();
    // A row of -1 or a disabled, empty grid gives a null item and so an empty id.
    const QTableWidgetItem* item = row >= 0 && fgridUser->isEnabled() ? fgridUser->item(row, 1) : nullptr;
    return item ? item->text().trimmed() : QString();
}

void frmPatient::btnEdit_Click()
{
    const QString id = currentPatientId();
    if (id.isEmpty()) {
        m_app.prompter.message(QStringLiteral("No record to edit!"), Icon::Critical, Buttons::Ok, QString());
        return;
    }
    auto* edit = m_app.windows.get<frmPatient_Edit>();
    // The edit window is shown only when setValPatientID accepts the id; the list is not read
    // afresh afterwards.
    if (edit && edit->setValPatientID(id))
        m_app.windows.showModal(QStringLiteral("frmPatient_Edit"));
}

void frmPatient::btnDelete_Click()
{
    const QString id = currentPatientId();
    if (id.isEmpty()) {
        m_app.prompter.message(QStringLiteral("No record to delete!"), Icon::Critical, Buttons::Ok, QString());
        return;
    }
    // Studies are checked before the confirmation, so a linked patient is refused without asking.
    const patientstore::Found studies = patientstore::hasStudies(m_app.db(), id);
    if (!studies.error.isEmpty()) {
        m_app.prompter.message(studies.error, Icon::Critical);
        return;
    }
    if (studies.found) {
        m_app.prompter.message(
            QStringLiteral("Record selected cannot be deleted because it is linked to another record!"), Icon::Critical,
            Buttons::Ok, QString());
        return;
    }
    if (m_app.prompter.message(
            QStringLiteral("Selected Patient will be deleted.  Are you sure?"), Icon::None, Buttons::YesNo, QString())
        != platform::Prompter::Answer::Yes)
        return;
    // The list is read afresh only after a removal that returned no error.
    if (const QString error = patientstore::remove(m_app.db(), id); !error.isEmpty()) {
        m_app.prompter.message(error, Icon::Critical);
        return;
    }
    fgridUser_refresh();
}

bool frmPatient::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == txtSearch) {
                // Clicking the button runs the search under the wait cursor, the same as a mouse
                // click.
                btnSearch->click();
                return true;
            }
            if (watched == fgridUser) {
                // Enter in the grid edits the current patient and is not passed on.
                btnEdit_Click();
                return true;
            }
        }
    }
    // Every other event, and Enter in any other watched object, goes to the default handling.
    return QWidget::eventFilter(watched, event);
}
