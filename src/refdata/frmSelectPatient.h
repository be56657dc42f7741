#pragma once

#include "refdata/ops/Picked.h"
#include "ui/Picker.h"

#include <QDialog>

class AppContext;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The patient picker: the workstation's own register, or the hospital master's in-patients and out-patients,
// as the caller's request says.
class frmSelectPatient : public QDialog, public Picker<PickedPatient> {
    Q_OBJECT
public:
    explicit frmSelectPatient(AppContext& app);

    // 1 searches the local register, any other value the hospital tables.
    short UsePacsPatients = 1;

    void setRequest(const PickedPatient::Request& request) override;
    std::optional<PickedPatient> picked() const override { return m_picked; }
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

private:
    void setUpGrid();
    void btnSelect_Click();
    void cmdNewPat_Click();

    AppContext& m_app;
    bool m_placed = false;
    std::optional<PickedPatient> m_picked;
};
