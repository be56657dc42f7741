#pragma once

#include <QDialog>

class AppContext;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The patient picker: the workstation's own register, or the hospital master's in-patients and out-patients.
// The caller sets UsePacsPatients, shows the picker modally and then reads valOk and the results.
class frmSelectPatient : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectPatient(AppContext& app);

    // 1 searches the local register, any other value the hospital tables.
    short UsePacsPatients = 1;

    // Results of the last selection.
    QString HospNum;
    QString valPatientID() const { return m_patientId; }
    QString valLastName() const { return m_lastName; }
    QString valFirstName() const { return m_firstName; }
    QString valMiddleName() const { return m_middleName; }
    QString valBDate() const { return m_birthDate; }
    QString valSex() const { return m_sex; }
    bool valOk() const { return m_ok; }
    QString PatType() const;

    void fgridUser_refresh();

    QLabel* lblSearch;
    QLineEdit* txtSearch;
    QGroupBox* fraPatType;
    QRadioButton* optIN;
    QRadioButton* optOut;
    QLabel* lblPatType;
    QTableWidget* fgridUser;
    QWidget* fraCommand;
    QPushButton* btnSearch;
    QPushButton* btnSelect;
    QPushButton* cmdNewPat;
    QPushButton* btnClose;

public slots:
    // The window's close box and Esc cancel the choice as "&Close" does.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpGrid();
    void btnSelect_Click();
    void cmdNewPat_Click();

    AppContext& m_app;
    bool m_placed = false;
    QString m_patientId;
    QString m_lastName;
    QString m_firstName;
    QString m_middleName;
    QString m_birthDate;
    QString m_sex;
    bool m_ok = false;
};
