/*
 * Builds the dialog for typing in a new patient and stores it. "&Generate" asks the patient store
 * for the next id and puts it in the id box. "&Add" checks that an id and the names are given,
 * then hands the fields and the current user to the store. A duplicate or a failure is reported
 * and the dialog stays open. Only a successful add accepts the dialog and then refreshes the
 * register window's list when that window is loaded.
 */
#include "refdata/frmPatient_Add.h"

#include "platform/Prompter.h"
#include "refdata/PatientFields.h"
#include "refdata/RefGrid.h"
#include "refdata/frmPatient.h"
#include "refdata/ops/PatientStore.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/UpperCaseKeys.h"
#include "ui/modMain.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

using Icon = platform::Prompter::Icon;
using Buttons = platform::Prompter::Buttons;

}

frmPatient_Add::frmPatient_Add(AppContext& app) : QDialog(nullptr), m_app(app)
{
    setObjectName(QStringLiteral("frmPatient_Add"));
    setWindowTitle(QStringLiteral(" Add New Patient "));

    txtEmpID = named(new QLineEdit, "txtEmpID");
    // The id box accepts no more characters than the store's longest id.
    txtEmpID->setMaxLength(patientstore::kLongestId);
    installUpperCaseKeys(txtEmpID);
    btnRefresh = refgrid::button(QStringLiteral("&Generate"), "btnRefresh");
    fields = new PatientFields(QStringLiteral("&Female"), QStringLiteral("&Male"));
    btnAdd = refgrid::button(QStringLiteral("&Add"), "btnAdd");
    btnCancel = refgrid::button(QStringLiteral("&Cancel"), "btnCancel");

    auto* idRow = new QHBoxLayout;
    idRow->addWidget(txtEmpID, 1);
    idRow->addWidget(btnRefresh);
    auto* idForm = new QFormLayout;
    idForm->addRow(QStringLiteral("Patient ID:"), idRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(idForm);
    layout->addWidget(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    moveFocusOnEnter(this,
        {{txtEmpID, fields->txtLName}, {fields->txtLName, fields->dtBDate}, {fields->txtFName, fields->txtMName},
            {fields->txtMName, fields->txtLName}, {fields->dtBDate, fields->optSex[0]}, {fields->optSex[0], btnAdd},
            {fields->optSex[1], btnAdd}});

    connect(btnRefresh, &QPushButton::clicked, this, &frmPatient_Add::btnRefresh_Click);
    connect(btnAdd, &QPushButton::clicked, this, &frmPatient_Add::btnAdd_Click);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmPatient_Add::btnRefresh_Click()
{
    // The store returns its errors as text; an empty error means the id in the result can be used.
    const patientstore::NextId next = patientstore::nextPatientId(m_app.db());
    if (!next.error.isEmpty()) {
        m_app.prompter.message(next.error, Icon::Critical);
        return;
    }
    txtEmpID->setText(next.id);
    // With the Enter pairs above, focus then runs from first name to middle name, last name, birth
    // date, sex and "&Add".
    fields->txtFName->setFocus();
}

void frmPatient_Add::btnAdd_Click()
{
    // The id is checked after trimming, so an id of spaces only counts as missing; namesGiven
    // reports missing names itself.
    if (!modMain::Required(m_app.prompter, txtEmpID->text().trimmed(), QStringLiteral("Patient ID is required!"))
        || !fields->namesGiven(m_app))
        return;
    const patientstore::Added added =
        patientstore::add(m_app.db(), fields->patient(txtEmpID->text()), m_app.gUser.UserID);
    switch (added.outcome) {
    // The store's fixed duplicate message is shown, and the dialog stays open so the id can be
    // changed.
    case patientstore::Added::Outcome::Duplicate:
        m_app.prompter.message(patientstore::kDuplicateMessage, Icon::Critical, Buttons::Ok, QString());
        return;
    case patientstore::Added::Outcome::Failed:
        m_app.prompter.message(added.error, Icon::Critical);
        return;
    case patientstore::Added::Outcome::Added:
        break;
    }
    // The dialog is accepted first, and the register's list is rebuilt after that.
    accept();
    // The register lists the new patient when it is open; one not open lists afresh when it opens.
    if (m_app.windows.isLoaded(QStringLiteral("frmPatient")))
        m_app.windows.get<frmPatient>()->fgridUser_refresh();
}
