#pragma once

#include "refdata/ops/Picked.h"
#include "ui/Picker.h"

#include <QDialog>

class AppContext;
class QFrame;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The coded interpretation library: canned texts by exam name and radiologist, added, edited and deleted here,
// and in "Select" mode one chosen for the open study.
class frmExamCoded : public QDialog, public Picker<PickedInterpretation> {
    Q_OBJECT
public:
    explicit frmExamCoded(AppContext& app);

    // Opens in "Select" mode with the study's exam and radiologist as the filter, listed at once.
    void setRequest(const PickedInterpretation::Request& request) override;
    std::optional<PickedInterpretation> picked() const override { return m_picked; }

    void fgridExam_refresh();

    // "Select" shows "&Select" and makes a double-click choose the row; otherwise a double-click edits it.
    QString OperMode;

    QLineEdit* txtExamCode;
    QPushButton* cmdExam;
    QLineEdit* txtSearch;
    QLineEdit* txtUserId;
    QPushButton* btnRadiologist;
    QLineEdit* txtFullName;
    QTableWidget* fgridExam;
    QFrame* fraCommand;
    QPushButton* btnSearch;
    QPushButton* cmdSelect;
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QPushButton* btnClose;

public slots:
    // The window's close box, Esc and "&Close" cancel the choice.
    void reject() override;
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdSelect_Click();
    void btnEdit_Click();
    void btnAdd_Click();
    void btnDelete_Click();
    void cmdExam_Click();
    void btnRadiologist_Click();
    void txtUserId_LostFocus();
    // The text id of the current row; 0 when there is none.
    qlonglong currentId() const;
    void showFailure(const QString& error);

    AppContext& m_app;
    std::optional<PickedInterpretation> m_picked;
};
