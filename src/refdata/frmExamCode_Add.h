#pragma once

#include "refdata/ExamCodeDialog.h"

// Adds a text to the coded interpretation library, for an exam and optionally a radiologist.
class frmExamCode_Add : public ExamCodeDialog {
    Q_OBJECT
public:
    explicit frmExamCode_Add(AppContext& app);

    // The exam lookup, also run by the library after it fills the exam box.
    void txtExamId_LostFocus() { examLookup(); }

    QPushButton* btnAdd;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnExam_Click();
    void btnRadiologist_Click();
    void btnAdd_Click();
};
