/*
 * Dialog that adds a coded interpretation text for an exam and, optionally, a radiologist.
 * ExamCodeDialog supplies the boxes and the action button, which is kept here as btnAdd. The exam
 * and radiologist boxes are filled either by typing, with a lookup when focus leaves them, or
 * through the picker windows. Enter in an id box opens the matching picker when the box is empty
 * and otherwise moves focus on. Add checks the two required fields, writes through
 * codedtexts::add, and accepts only when that returns no error.
 */
#include "refdata/frmExamCode_Add.h"

#include "refdata/RefGrid.h"
#include "refdata/ops/CodedTexts.h"
#include "refdata/ops/Picked.h"
#include "ui/AppContext.h"
#include "ui/UpperCaseKeys.h"
#include "ui/clsCurrentUser.h"
#include "ui/modMain.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

frmExamCode_Add::frmExamCode_Add(AppContext& app)
    : ExamCodeDialog(
        app, "frmExamCode_Add", QStringLiteral(" Add New Exam Code"), refgrid::button(QStringLiteral("&Add"), "btnAdd"))
{
    // m_action is the button built in the initializer list; btnAdd is the name callers use for it.
    btnAdd = m_action;
    installUpperCaseKeys(txtExamId);
    modMain::installNumbersOnly(txtRadId);
    // The dialog watches both id boxes for focus-out lookups and for Enter.
    for (QLineEdit* box : {txtExamId, txtRadId})
        box->installEventFilter(this);

    // Emptying an id also clears its name, so a stale name never stays beside a blank id.
    connect(txtExamId, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.trimmed().isEmpty())
            txtExamName->clear();
    });
    connect(txtRadId, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.trimmed().isEmpty())
            txtRadName->clear();
    });
    connect(btnExam, &QPushButton::clicked, this, [this] { btnExam_Click(); });
    connect(btnRadiologist, &QPushButton::clicked, this, [this] { btnRadiologist_Click(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAdd_Click(); });
}

void frmExamCode_Add::btnExam_Click()
{
    // A cancelled picker gives no value, and focus returns to the exam box so the id can be typed
    // instead.
    const std::optional<PickedExam> exam =
        m_app.windows.pick<PickedExam>(QStringLiteral("frmExams"), {m_app.g.gAcquireModality});
    if (!exam) {
        txtExamId->setFocus();
        return;
    }
    // A pick fills both the id and the name, so no lookup is needed, and focus moves on to the
    // text.
    txtExamId->setText(exam->examId);
    txtExamName->setText(exam->examName);
    txtDesc->setFocus();
}

void frmExamCode_Add::btnRadiologist_Click()
{
    const std::optional<PickedDoctor> radiologist = m_app.windows.pick<PickedDoctor>(QStringLiteral("frmSelectRad"));
    if (!radiologist) {
        txtRadId->setFocus();
        return;
    }
    txtRadId->setText(radiologist->code);
    txtRadName->setText(radiologist->name);
    btnAdd->setFocus();
}

void frmExamCode_Add::btnAdd_Click()
{
    // Only the exam id and the text are required; an empty radiologist id is passed on to
    // codedtexts::add as it is.
    if (!modMain::Required(m_app.prompter, txtExamId->text().trimmed(), QStringLiteral("Exam ID is required!"))) {
        txtExamId->setFocus();
        return;
    }
    if (!modMain::Required(
            m_app.prompter, txtDesc->toPlainText().trimmed(), QStringLiteral("Exam Code is required!"))) {
        txtDesc->setFocus();
        return;
    }
    const QString error = codedtexts::add(
        m_app.db(), txtExamId->text(), txtDesc->toPlainText(), txtRadId->text(), m_app.gCurrentUser->UserID());
    // A non-empty string is the write's error; the dialog stays open with the entered values.
    if (!error.isEmpty()) {
        showFailure(error);
        return;
    }
    accept();
}

bool frmExamCode_Add::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Only a move to another control of the dialog: a picker or message box taking the keyboard is none.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Each watched box runs its own lookup: the exam id through txtExamId_LostFocus and the
        // radiologist id through radiologistLookup.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == txtExamId)
                txtExamId_LostFocus();
            else if (watched == txtRadId)
                radiologistLookup();
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            auto* box = static_cast<QLineEdit*>(watched);
            // An empty box opens its picker. A filled exam id moves focus to the text, and a
            // filled radiologist id moves it to Add.
            const bool empty = box->text().trimmed().isEmpty();
            if (watched == txtExamId)
                empty ? btnExam_Click() : txtDesc->setFocus();
            else
                empty ? btnRadiologist_Click() : btnAdd->setFocus();
            // Enter is consumed in every case, so neither box receives it.
            return true;
        }
    }
    return ExamCodeDialog::eventFilter(watched, event);
}
