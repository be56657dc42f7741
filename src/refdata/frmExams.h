#pragma once

#include "refdata/CataloguePicker.h"
#include "refdata/ops/Picked.h"
#include "ui/Picker.h"

// The exam picker: the exam catalogue of one modality by the beginning of the exam name, with Add, Update and
// Delete of the modality's exams in place.
class frmExams : public CataloguePicker, public Picker<PickedExam> {
    Q_OBJECT
public:
    explicit frmExams(AppContext& app);

    // Takes the caller's modality and lists its exams afresh, so a showing never starts from another modality's list.
    void setRequest(const PickedExam::Request& request) override;
    std::optional<PickedExam> picked() const override { return m_picked; }

    void fgridExam_refresh() { refresh(); }

    QString Modality;

    QPushButton* cmdDel;
    QLineEdit* txtExamNameAdd;

public slots:
    void done(int result) override;

protected:
    RefRows list(const QString& search) override;
    QString addRow() override;
    QString updateRow() override;
    void choose() override;
    void forget() override { m_picked.reset(); }

private:
    void cmdDel_Click();

    std::optional<PickedExam> m_picked;
};
