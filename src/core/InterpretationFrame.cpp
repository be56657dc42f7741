#include "core/InterpretationFrame.h"

#include "core/AppContext.h"
#include "core/InterpretationStore.h"
#include "core/ResultReport.h"
#include "core/frmTransaction.h"
#include "core/modMain.h"
#include "platform/Prompter.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Icon = platform::Prompter::Icon;
using Buttons = platform::Prompter::Buttons;

QPushButton* button(const QString& caption, const char* name)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QString today()
{
    return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
}

}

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
    if (auto* grid = qobject_cast<QGridLayout*>(editor.fraInt->layout()))
        grid->addLayout(buttons, 0, grid->columnCount(), grid->rowCount(), 1);

    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    editor.txtInterpret->setFont(courier);
    editor.txtInterpret->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    connect(cmdCoded, &QPushButton::clicked, this, [this] { cmdCoded_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdSavePrint, &QPushButton::clicked, this, [this] { SaveAndPrint(); });
}

bool InterpretationFrame::ValidateInterpretation()
{
    return modMain::Required(m_app.prompter, m_editor.txtInterpret->toPlainText().trimmed(),
                             QStringLiteral("Interpretation is required!"));
}

bool InterpretationFrame::SaveInterpretation()
{
    if (!ValidateInterpretation())
        return false;
    const QString transNo = m_editor.txtTransNo->text();
    const interpretation::Written written =
        interpretation::save(m_app.db(), transNo, m_editor.txtInterpret->toPlainText(), m_editor.txtRadId->text(),
                             m_app.gUser.UserID, QDate::currentDate());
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
    return true;
}

void InterpretationFrame::cmdSave_Click()
{
    if (SaveInterpretation())
        m_app.prompter.message(
            QStringLiteral("Interpretation saved. by: ") + m_app.gUser.UserID + " (" + today() + ")");
}

void InterpretationFrame::SaveAndPrint()
{
    m_editor.setCursor(Qt::WaitCursor);
    if (SaveInterpretation())
        PrintResult(m_editor.GetPatName());
    m_editor.unsetCursor();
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
    v.examName = m_editor.txtExamName->text();
    v.refDocName = m_editor.txtDocName->text();
    v.transDate = m_editor.txtTransDate->text();
    v.fileNo = m_editor.txtFileNo->text();
    v.interpretedBy = m_editor.txtIntBy->text();
    v.radName = m_editor.txtRadName->text();
    v.companyName = m_app.g.gCompanyName;
    v.interpretation = m_editor.txtInterpret->toPlainText();
    ResultReport::PrintResult(m_app, v, title, &m_editor);
}

void InterpretationFrame::cmdCoded_Click()
{
    const QString name = QStringLiteral("frmExamCoded");
    QPointer<QWidget> library = m_app.windows.window(name);
    if (!library)
        return;
    library->setProperty("OperMode", QStringLiteral("Select"));
    const std::pair<const char*, QString> boxes[] = {
        {"txtExamCode", m_editor.txtExamId->text()},
        {"txtSearch", m_editor.txtExamName->text()},
        {"txtUserId", m_editor.txtRadId->text()},
        {"txtFullName", m_editor.txtRadName->text()},
    };
    for (const auto& [box, text] : boxes)
        if (auto* edit = library->findChild<QLineEdit*>(QString::fromLatin1(box)))
            edit->setText(text);
    QMetaObject::invokeMethod(library, "fgridExam_refresh");
    m_app.windows.showModal(name);
    if (library && library->property("valOk").toBool()) {
        m_editor.txtInterpret->setPlainText(library->property("valExamCode").toString());
        cmdSave->setFocus();
    } else {
        m_editor.txtInterpret->setFocus();
    }
}
