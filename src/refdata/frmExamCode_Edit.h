#pragma once

#include "refdata/ExamCodeDialog.h"

// Changes the text of one row of the coded interpretation library; its exam and radiologist are shown only.
class frmExamCode_Edit : public ExamCodeDialog {
    Q_OBJECT
public:
    explicit frmExamCode_Edit(AppContext& app);

    // Shows the row; false, after saying so, when it is no longer there.
    bool load(qlonglong examCodeId);

    qlonglong valExamCodeID = 0;
    QPushButton* btnUpdate;

private:
    void btnUpdate_Click();
};
