#pragma once

#include <QDialog>

class AppContext;
class PatientFields;
class QLineEdit;
class QPushButton;

// A new patient typed in by hand: an id ("&Generate" proposes the next number) and the personal information.
class frmPatient_Add : public QDialog {
    Q_OBJECT
public:
    explicit frmPatient_Add(AppContext& app);

    QLineEdit* txtEmpID;
    QPushButton* btnRefresh;
    PatientFields* fields;
    QPushButton* btnAdd;
    QPushButton* btnCancel;

    void btnRefresh_Click();
    void btnAdd_Click();

private:
    AppContext& m_app;
};
