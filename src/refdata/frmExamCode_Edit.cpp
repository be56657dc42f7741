/*
 * Dialog that changes the text of one coded interpretation row while showing its exam and
 * radiologist only. load must run before the dialog is shown. It reads the row by id, fills the
 * boxes, runs the base lookups for the names, and returns false after a message when the read
 * fails or the row is gone. Update writes only the text, with the current user and today's date,
 * then confirms and accepts.
 */
#include "refdata/frmExamCode_Edit.h"

#include "platform/Prompter.h"
#include "refdata/RefGrid.h"
#include "refdata/ops/CodedTexts.h"
#include "ui/AppContext.h"
#include "ui/clsCurrentUser.h"
#include "ui/modMain.h"

#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

frmExamCode_Edit::frmExamCode_Edit(AppContext& app)
    : ExamCodeDialog(app, "frmExamCode_Edit", QStringLiteral(" Edit Exam Code"),
        refgrid::button(QStringLiteral("&Update"), "btnUpdate"))
{
    btnUpdate = m_action;
    // Exam and radiologist cannot change here, matching the update, which sends only the id and
    // the text.
    for (QWidget* w :
        {static_cast<QWidget*>(txtExamId), static_cast<QWidget*>(txtRadId), static_cast<QWidget*>(txtExamName),
            static_cast<QWidget*>(txtRadName), static_cast<QWidget*>(btnExam), static_cast<QWidget*>(btnRadiologist)})
        w->setEnabled(false);
    connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdate_Click(); });
}

bool frmExamCode_Edit::load(qlonglong examCodeId)
{
    // The id is stored before the read, so btnUpdate_Click writes to this row.
    valExamCodeID = examCodeId;
    const codedtexts::Text row = codedtexts::find(m_app.db(), valExamCodeID);
    if (!row.error.isEmpty()) {
        showFailure(row.error);
        return false;
    }
    if (!row.found) {
        showFailure(QStringLiteral("ExamCode not found!"));
        return false;
    }
    txtExamId->setText(row.examId);
    // Each lookup runs after its id box is set, because it reads that box.
    examLookup();
    txtDesc->setPlainText(row.text);
    txtRadId->setText(row.radiologistId);
    radiologistLookup();
    txtDesc->setFocus();
    return true;
}

void frmExamCode_Edit::btnUpdate_Click()
{
    if (!modMain::Required(
            m_app.prompter, txtDesc->toPlainText().trimmed(), QStringLiteral("Exam Code is required!"))) {
        txtDesc->setFocus();
        return;
    }
    const QString error = codedtexts::update(
        m_app.db(), valExamCodeID, txtDesc->toPlainText(), m_app.gCurrentUser->UserID(), QDate::currentDate());
    // On a write error the dialog stays open and nothing is confirmed.
    if (!error.isEmpty()) {
        showFailure(error);
        return;
    }
    m_app.prompter.message(QStringLiteral("Exam Code successfully updated!"), platform::Prompter::Icon::Information,
        platform::Prompter::Buttons::Ok, QString());
    accept();
}
