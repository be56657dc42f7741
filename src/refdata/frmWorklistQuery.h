#pragma once

#include "refdata/ops/Picked.h"
#include "ui/Picker.h"

#include <QDialog>
#include <QStringList>

class AppContext;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

// The modality worklist query: asks the worklist node for scheduled procedures, lists the answers and answers
// the one the user verifies and accepts, for the study editor to start a new study from.
class frmWorklistQuery : public QDialog, public Picker<PickedWorklistStudy> {
    Q_OBJECT
public:
    explicit frmWorklistQuery(AppContext& app);

    QTabWidget* tabWorklist;
    QLineEdit* PatientName;
    QLineEdit* PatientID;
    QLineEdit* StudyDate;
    QLineEdit* Modality;
    QLineEdit* txtAccessionNumber;
    QLineEdit* txtBranchCode;
    QPushButton* RunMWL;
    QTableWidget* Grid1;
    QLineEdit* Text1;
    QPushButton* cmdSelect;
    QPushButton* cmdCancel;

    QGroupBox* fraVerify;
    QLineEdit* txtVPatID;
    QLineEdit* txtVPatLastName;
    QLineEdit* txtVPatFirstName;
    QLineEdit* txtVPatMiddleName;
    QLineEdit* txtPatVBirthdate;
    QLineEdit* txtVPatSex;
    QPushButton* cmdYes;
    QPushButton* cmdNo;

    void RunMWL_Click();
    void cmdSelect_Click();
    void cmdYes_Click();
    void cmdNo_Click();

    void setRequest(const PickedWorklistStudy::Request&) override { m_picked.reset(); }
    std::optional<PickedWorklistStudy> picked() const override { return m_picked; }

public slots:
    void reject() override;

private:
    void buildControls();
    PickedWorklistStudy verified() const;

    AppContext& m_app;
    // The row shown in the verify frame: the accept uses it even when another grid row becomes current.
    QStringList m_chosen;
    bool m_searching = false;
    std::optional<PickedWorklistStudy> m_picked;
};
