#pragma once

#include "refdata/ops/Picked.h"
#include "ui/Picker.h"

#include <QDialog>

class AppContext;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The exam picker: the exam catalogue of one modality by the beginning of the exam name, with Add, Update and
// Delete of the modality's exams in place.
class frmExams : public QDialog, public Picker<PickedExam> {
    Q_OBJECT
public:
    explicit frmExams(AppContext& app);

    // Takes the caller's modality and lists its exams afresh, so a showing never starts from another modality's list.
    void setRequest(const PickedExam::Request& request) override;
    std::optional<PickedExam> picked() const override { return m_picked; }

    void fgridExam_refresh();

    QString Modality;

    QGroupBox* fraList;
    QLineEdit* txtSearch;
    QPushButton* btnSearch;
    QPushButton* btnSelect;
    QPushButton* btnClose;
    QPushButton* cmdDel;
    QTableWidget* fgridExam;
    QLineEdit* txtExamIDAdd;
    QLabel* lblExamID;
    QLineEdit* txtExamNameAdd;
    QPushButton* cmdAdd;
    QPushButton* cmdUpdate;

public slots:
    // The window's close box, Esc and "&Close" cancel the choice.
    void reject() override;
    void done(int result) override;

private:
    void btnSelect_Click();
    void fgridExam_Click();
    void cmdAdd_Click();
    void cmdUpdate_Click();
    void cmdDel_Click();
    // Shows the failure, or lists again after a change.
    void afterWrite(const QString& error);

    AppContext& m_app;
    std::optional<PickedExam> m_picked;
};
