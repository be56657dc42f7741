/*
 * Builds the editor's interpretation buttons and wires them to saving, printing and the
 * coded-interpretation picker. Saving first checks that the text is not blank. It then writes the
 * text into the study row found by the editor's accession number and reads that row back to fill
 * the "by:" box. Save and print runs the same save and prints only when it succeeded, so the
 * printed "interpreted by" value is the one just read back.
 */
#include "core/InterpretationFrame.h"

#include "core/frmReport.h"
#include "core/frmTransaction.h"
#include "core/ops/InterpretationStore.h"
#include "core/ops/StudyLookups.h"
#include "core/ops/TransactionStore.h"
#include "platform/DateText.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/WaitCursor.h"
#include "ui/modMain.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Icon = platform::Prompter::Icon;
using Buttons = platform::Prompter::Buttons;

QPushButton* button(const QString& caption, const char* name)
{
    return named(new QPushButton(caption), name);
}

QString today()
{
    return datetext::text(QDate::currentDate());
}

}

// The editor is the QObject parent, so the frame and its connections are destroyed with the
// editor.
InterpretationFrame::InterpretationFrame(AppContext& app, frmTransaction& editor)
    : QObject(&editor), m_app(app), m_editor(editor)
{
    cmdCoded = button(QStringLiteral("&Coded Interpret."), "cmdCoded");
    cmdSave = button(QStringLiteral("Save &Interpretation"), "cmdSave");
    cmdSavePrint = button(QStringLiteral("Save / &Print"), "cmdSavePrint");
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cmdCoded, cmdSave, cmdSavePrint})
        buttons->addWidget(b);
    buttons->addStretch();
    // The button column is placed only when fraInt has a grid layout: it goes into a new column
    // right of the existing ones, spanning every row. With any other layout the buttons are made
    // but never shown.
    if (auto* grid = qobject_cast<QGridLayout*>(editor.fraInt->layout()))
        grid->addLayout(buttons, 0, grid->columnCount(), grid->rowCount(), 1);

    QFont courier(QStringLiteral("Courier New"));
    // The style hint lets Qt fall back to a fixed-pitch font where Courier New is missing, so
    // column-aligned text keeps its columns.
    courier.setStyleHint(QFont::TypeWriter);
    editor.txtInterpret->setFont(courier);
    editor.txtInterpret->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    connect(cmdCoded, &QPushButton::clicked, this, [this] { cmdCoded_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdSavePrint, &QPushButton::clicked, this, [this] { SaveAndPrint(); });
}

bool InterpretationFrame::ValidateInterpretation()
{
    // Text of only blanks counts as missing; modMain::Required shows the message when the check
    // fails.
    return modMain::Required(
        m_app.prompter, m_editor.txtInterpret->toPlainText().trimmed(), QStringLiteral("Interpretation is required!"));
}

bool InterpretationFrame::SaveInterpretation()
{
    if (!ValidateInterpretation())
        return false;
    const QString transNo = m_editor.txtTransNo->text();
    // The untrimmed text is stored, together with the radiologist box, the signed-in user and
    // today's date.
    const interpretation::Written written = interpretation::save(m_app.db(), transNo,
        m_editor.txtInterpret->toPlainText(), m_editor.txtRadId->text(), m_app.gUser.UserID, QDate::currentDate());
    // A database error is reported before the not-found case is checked, so found is read only
    // after a write that did not fail.
    if (!written.error.isEmpty()) {
        m_app.prompter.message(QStringLiteral("Cannot save the interpretation: ") + written.error, Icon::Critical);
        return false;
    }
    // The accession number was changed after the study was saved: there is no row to hold the text.
    if (!written.found) {
        m_app.prompter.message(
            QStringLiteral("No saved study has Accession # %1. The interpretation was not saved.").arg(transNo),
            Icon::Critical, Buttons::Ok, QString());
        return false;
    }
    // Runs only after a successful write, so the "by:" box never shows a failed save.
    showInterpreter(transNo);
    return true;
}

void InterpretationFrame::showInterpreter(const QString& transNo)
{
    // Read back as loading the study reads it, so the box and the printed result show what was stored.
    const TransactionStore::Found found = TransactionStore(m_app.db()).find(transNo);
    // A read error is only reported, because the interpretation is already stored; when no row
    // comes back the box keeps its old text.
    if (!found.error.isEmpty())
        m_app.prompter.message(QStringLiteral("Cannot read the saved interpretation: ") + found.error, Icon::Critical);
    else if (found.row)
        m_editor.txtIntBy->setText(
            m_editor.GetUserFullName(found.row->by_interpret) + QLatin1Char(' ') + found.row->date_interpret);
}

void InterpretationFrame::cmdSave_Click()
{
    if (SaveInterpretation())
        m_app.prompter.message(
            QStringLiteral("Interpretation saved. by: ") + m_app.gUser.UserID + " (" + today() + ")");
}

void InterpretationFrame::SaveAndPrint()
{
    // The wait cursor lasts until this method returns, covering both the save and the print.
    const WaitCursor wait;
    if (SaveInterpretation())
        PrintResult(
            lookups::displayName(m_editor.txtLName->text(), m_editor.txtFName->text(), m_editor.txtMName->text()));
}

void InterpretationFrame::PrintResult(const QString& title)
{
    ResultReport::Values v;
    v.transNo = m_editor.txtTransNo->text();
    v.patName = m_editor.GetPatName();
    v.hospNum = m_editor.txtHospNum->text();
    v.patientId = m_editor.txtPatientID->text();
    v.gender = m_editor.txtGender->text();
    v.birthDate = m_editor.txtBDate->text();
    v.examType = m_editor.txtExamType->text();
    v.examCode = m_editor.txtExamId->text();
    v.examName = m_editor.txtExamName->text();
    v.refDocName = m_editor.txtDocName->text();
    v.transDate = m_editor.txtTransDate->text();
    v.fileNo = m_editor.txtFileNo->text();
    v.interpretedBy = m_editor.txtIntBy->text();
    v.radName = m_editor.txtRadName->text();
    v.companyName = m_app.g.gCompanyName;
    v.interpretation = m_editor.txtInterpret->toPlainText();
    frmReport::PrintResult(m_app, v, title, &m_editor);
}

void InterpretationFrame::cmdCoded_Click()
{
    // The picker gets the exam and the radiologist. A pick replaces the whole text and is not
    // saved until Save is pressed. A cancelled pick leaves the text untouched and puts the
    // keyboard back in it.
    const PickedInterpretation::Request request {m_editor.txtExamId->text(), m_editor.txtExamName->text(),
        m_editor.txtRadId->text(), m_editor.txtRadName->text()};
    const std::optional<PickedInterpretation> coded =
        m_app.windows.pick<PickedInterpretation>(QStringLiteral("frmExamCoded"), request);
    if (coded) {
        m_editor.txtInterpret->setPlainText(coded->text);
        cmdSave->setFocus();
    } else {
        m_editor.txtInterpret->setFocus();
    }
}
