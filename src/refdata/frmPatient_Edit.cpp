/*
 * Edits the personal information of a patient already in the register. The caller must call
 * setValPatientID before showing the dialog: it loads the patient and fills the boxes, or reports
 * the problem and rejects. The id box is read-only. Updates use the id kept in m_patientId, the
 * current user and today's date. A successful update is reported, accepts the dialog and refreshes
 * the register window when it is loaded.
 */
#include "refdata/frmPatient_Edit.h"

#include "platform/Prompter.h"
#include "refdata/PatientFields.h"
#include "refdata/RefGrid.h"
#include "refdata/frmPatient.h"
#include "refdata/ops/PatientStore.h"
#include "ui/AppContext.h"
#include "ui/Named.h"

#include <QDate>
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

frmPatient_Edit::frmPatient_Edit(AppContext& app) : QDialog(nullptr), m_app(app)
{
    setObjectName(QStringLiteral("frmPatient_Edit"));
    setWindowTitle(QStringLiteral(" Edit Patient "));

    txtEmpID = named(new QLineEdit, "txtEmpID");
    // The id cannot be changed here; btnUpdate_Click keys the update on m_patientId.
    txtEmpID->setReadOnly(true);
    fields = new PatientFields(QStringLiteral("Female"), QStringLiteral("Male"));
    btnUpdate = refgrid::button(QStringLiteral("&Update"), "btnUpdate");
    btnCancel = refgrid::button(QStringLiteral("&Cancel"), "btnCancel");

    auto* idForm = new QFormLayout;
    idForm->addRow(QStringLiteral("Patient ID:"), txtEmpID);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnUpdate);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(idForm);
    layout->addWidget(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter walks the boxes in reading order: first, middle and last name, birth date, sex, then
    // "&Update".
    moveFocusOnEnter(this,
        {{txtEmpID, fields->txtFName}, {fields->txtFName, fields->txtMName}, {fields->txtMName, fields->txtLName},
            {fields->txtLName, fields->dtBDate}, {fields->dtBDate, fields->optSex[0]}, {fields->optSex[0], btnUpdate},
            {fields->optSex[1], btnUpdate}});

    connect(btnUpdate, &QPushButton::clicked, this, &frmPatient_Edit::btnUpdate_Click);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmPatient_Edit::setValPatientID(const QString& patientId)
{
    // The id is kept even when loading fails.
    m_patientId = patientId;
    const patientstore::Loaded loaded = patientstore::load(m_app.db(), patientId);
    // The error text is reported when there is one, but only found decides below whether the
    // dialog goes on.
    if (!loaded.error.isEmpty())
        m_app.prompter.message(loaded.error, Icon::Critical);
    else if (!loaded.found)
        m_app.prompter.message(QStringLiteral("Patient ID not found!"), Icon::Critical, Buttons::Ok, QString());
    if (!loaded.found) {
        reject();
        return false;
    }
    txtEmpID->setText(patientId);
    // The loaded patient fills the name, birth date and sex controls.
    fields->show(loaded.patient);
    return true;
}

void frmPatient_Edit::btnUpdate_Click()
{
    if (!fields->namesGiven(m_app))
        return;
    // update returns error text, which is empty on success; the last-edit date is today's date.
    const QString error =
        patientstore::update(m_app.db(), fields->patient(m_patientId), m_app.gUser.UserID, QDate::currentDate());
    if (!error.isEmpty()) {
        m_app.prompter.message(error, Icon::Critical);
        return;
    }
    m_app.prompter.message(
        m_patientId + QStringLiteral(" successfully updated!"), Icon::Information, Buttons::Ok, QString());
    accept();
    // The register's list is rebuilt after the dialog has been accepted.
    if (m_app.windows.isLoaded(QStringLiteral("frmPatient")))
        m_app.windows.get<frmPatient>()->fgridUser_refresh();
}
