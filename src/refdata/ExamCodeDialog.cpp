/*
 * Builds the shared layout of the coded-interpretation add and edit dialogs and gives subclasses
 * lookups that fill the read-only name boxes from typed codes. The action button comes from the
 * subclass and is only placed, before Cancel, and put in the tab order here. Window placement is
 * restored when the dialog is built and saved in done, which both accept and reject pass through.
 * Both lookups do nothing for an empty code.
 */
#include "refdata/ExamCodeDialog.h"

#include "core/ops/StudyLookups.h"
#include "platform/Prompter.h"
#include "refdata/RefGrid.h"
#include "refdata/ops/CodedTexts.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/modGeneral.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Holds a looked-up name, never typed.
QLineEdit* nameBox(const char* name)
{
    auto* box = named(new QLineEdit, name);
    box->setReadOnly(true);
    // Shown only: Tab passes it by.
    box->setFocusPolicy(Qt::ClickFocus);
    return box;
}

// A narrow "..." button beside a code box.
QPushButton* pickerButton(const char* name)
{
    QPushButton* b = refgrid::button(QStringLiteral("..."), name);
    b->setFixedWidth(32);
    return b;
}

}

ExamCodeDialog::ExamCodeDialog(AppContext& app, const char* name, const QString& title, QPushButton* action)
    : m_app(app), m_action(action)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(title);

    fraMain = named(new QFrame, "fraMain");
    txtExamId = named(new QLineEdit, "txtExamId");
    // The code can be no longer than the catalogue's exam IDs.
    txtExamId->setMaxLength(codedtexts::kExamIdLength);
    btnExam = pickerButton("btnExam");
    txtExamName = nameBox("txtExamName");
    txtDesc = named(new QPlainTextEdit, "txtDesc");
    txtDesc->setFont(QFont(QStringLiteral("Arial")));
    txtDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the text instead of typing a tab, so the tab order runs on through it.
    txtDesc->setTabChangesFocus(true);
    txtDesc->setMinimumSize(480, 220);
    txtRadId = named(new QLineEdit, "txtRadId");
    btnRadiologist = pickerButton("btnRadiologist");
    txtRadName = nameBox("txtRadName");
    btnCancel = refgrid::button(QStringLiteral("&Cancel"), "btnCancel");

    auto* frame = new QGridLayout(fraMain);
    frame->addWidget(new QLabel(QStringLiteral("Exam Name:")), 0, 0);
    frame->addWidget(txtExamId, 0, 1);
    frame->addWidget(btnExam, 0, 2);
    frame->addWidget(txtExamName, 0, 3);
    frame->addWidget(new QLabel(QStringLiteral("Exam Code:")), 1, 0, 1, 4);
    frame->addWidget(txtDesc, 2, 0, 1, 4);
    frame->addWidget(new QLabel(QStringLiteral("Radiologist:")), 3, 0);
    frame->addWidget(txtRadId, 3, 1);
    frame->addWidget(btnRadiologist, 3, 2);
    frame->addWidget(txtRadName, 3, 3);
    // Only the name column stretches, so the name boxes take the spare width.
    frame->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_action);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraMain);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The name boxes are left out, matching their click-only focus.
    QWidget* order[] = {txtExamId, btnExam, txtDesc, txtRadId, btnRadiologist, m_action, btnCancel};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    // Restored last, once the layout has set the window's size.
    modGeneral::RestoreWindowPlacement(m_app, *this);
}

void ExamCodeDialog::done(int result)
{
    // Saved before QDialog::done hides the window.
    modGeneral::SaveWindowPlacement(m_app, *this);
    QDialog::done(result);
}

void ExamCodeDialog::examLookup()
{
    const QString code = txtExamId->text().trimmed();
    // An empty code leaves the name box as it is.
    if (code.isEmpty())
        return;
    const lookups::Name exam = lookups::exam(m_app.db(), code);
    // On a database failure both boxes keep their text.
    if (!exam.error.isEmpty())
        return showFailure(exam.error);
    if (exam.found) {
        txtExamName->setText(exam.name);
    } else {
        // A code not found is cleared with its name, so no stale name stays beside a wrong code.
        txtExamId->clear();
        txtExamName->clear();
    }
}

void ExamCodeDialog::radiologistLookup()
{
    // An empty code leaves the name as it is; any other code replaces it with the looked-up name,
    // which may be empty.
    if (txtRadId->text().trimmed().isEmpty())
        return;
    txtRadName->setText(codedtexts::doctorName(m_app.db(), txtRadId->text(), false));
}

void ExamCodeDialog::showFailure(const QString& error)
{
    m_app.prompter.message(error, platform::Prompter::Icon::Critical, platform::Prompter::Buttons::Ok, QString());
}
