#pragma once

#include <QDialog>

class AppContext;
class PatientFields;
class QLineEdit;
class QPushButton;

// The personal information of a patient of the register; the id stays as it is.
class frmPatient_Edit : public QDialog {
    Q_OBJECT
public:
    explicit frmPatient_Edit(AppContext& app);

    QLineEdit* txtEmpID;
    PatientFields* fields;
    QPushButton* btnUpdate;
    QPushButton* btnCancel;

    // Loads the patient to edit before the dialog shows. False, having said so and closed the dialog, when there
    // is no such patient or it cannot be read.
    bool setValPatientID(const QString& patientId);

    void btnUpdate_Click();

private:
    AppContext& m_app;
    QString m_patientId;
};
