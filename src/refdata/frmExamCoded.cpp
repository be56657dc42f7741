/*
 * Window for the coded interpretation library. It shows a grid of canned texts filtered by exam
 * name prefix and radiologist code, with add, edit and delete, and a Select mode for use as a
 * picker. setRequest switches to Select mode, fills the filters from the caller and lists at once.
 * cmdSelect_Click then rereads the chosen text and accepts with it, while reject clears any
 * choice. Add and Edit open their dialogs through the app's window registry and relist only when
 * those are accepted. The grid's hidden first column holds the row id that every action reads
 * through currentId.
 */
#include "refdata/frmExamCoded.h"

#include "platform/Prompter.h"
#include "refdata/RefGrid.h"
#include "refdata/frmExamCode_Add.h"
#include "refdata/frmExamCode_Edit.h"
#include "refdata/ops/CodedTexts.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/UpperCaseKeys.h"
#include "ui/WaitCursor.h"
#include "ui/modGeneral.h"
#include "ui/modMain.h"

#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using platform::Prompter;

namespace {

// Widths are in twips. The id column gets 0, so it is hidden yet still read by currentId; 1000
// twips shows as 66 pixels and 6000 as 400.
const QVector<refgrid::Column> kColumns = {{QStringLiteral("ExamCode No"), 0}, {QStringLiteral("Exam ID"), 1000},
    {QStringLiteral("Exam Name"), 1500}, {QStringLiteral("Radiologist"), 1500}, {QStringLiteral("Exam_Code"), 6000}};

QPushButton* pickerButton(const char* name)
{
    // A refgrid button, so Enter in another control never presses this small fixed-width picker
    // button.
    QPushButton* b = refgrid::button(QStringLiteral("..."), name);
    b->setFixedWidth(32);
    return b;
}

}

frmExamCoded::frmExamCoded(AppContext& app) : m_app(app)
{
    setObjectName(QStringLiteral("frmExamCoded"));
    setWindowTitle(QStringLiteral("Coded Interpretations"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    txtExamCode = named(new QLineEdit, "txtExamCode");
    cmdExam = pickerButton("cmdExam");
    txtSearch = named(new QLineEdit, "txtSearch");
    installUpperCaseKeys(txtSearch);
    txtUserId = named(new QLineEdit, "txtUserId");
    modMain::installNumbersOnly(txtUserId);
    btnRadiologist = pickerButton("btnRadiologist");
    txtFullName = named(new QLineEdit, "txtFullName");
    txtFullName->setReadOnly(true);
    fgridExam = refgrid::make("fgridExam", kColumns);
    // These three controls are filtered for Enter, and txtUserId also for its focus-out lookup.
    for (QWidget* w :
        {static_cast<QWidget*>(txtSearch), static_cast<QWidget*>(txtUserId), static_cast<QWidget*>(fgridExam)})
        w->installEventFilter(this);

    fraCommand = named(new QFrame, "fraCommand");
    btnSearch = refgrid::button(QStringLiteral("S&earch"), "btnSearch");
    cmdSelect = refgrid::button(QStringLiteral("&Select"), "cmdSelect");
    // Shown only once setRequest switches to Select mode.
    cmdSelect->hide();
    btnAdd = refgrid::button(QStringLiteral("&Add New"), "btnAdd");
    btnEdit = refgrid::button(QStringLiteral("&Edit"), "btnEdit");
    btnDelete = refgrid::button(QStringLiteral("Delete"), "btnDelete");
    btnClose = refgrid::button(QStringLiteral("&Close"), "btnClose");
    auto* commands = new QVBoxLayout(fraCommand);
    for (QPushButton* b : {btnSearch, cmdSelect, btnAdd, btnEdit, btnDelete, btnClose})
        commands->addWidget(b);
    commands->addStretch();

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Exam:")), 0, 0);
    layout->addWidget(txtExamCode, 0, 1);
    layout->addWidget(cmdExam, 0, 2);
    layout->addWidget(txtSearch, 0, 3);
    layout->addWidget(new QLabel(QStringLiteral("Radiologist:")), 1, 0);
    layout->addWidget(txtUserId, 1, 1);
    layout->addWidget(btnRadiologist, 1, 2);
    layout->addWidget(txtFullName, 1, 3);
    layout->addWidget(fgridExam, 2, 0, 1, 4);
    layout->addWidget(fraCommand, 0, 4, 3, 1);
    layout->setColumnStretch(3, 1);
    layout->setRowStretch(2, 1);
    resize(1000, 520);

    // Each pair is chained in turn, so Tab runs from the search box through the grid and buttons
    // to the exam box and its picker.
    QWidget* order[] = {txtSearch, txtUserId, btnRadiologist, txtFullName, fgridExam, btnSearch, cmdSelect, btnAdd,
        btnEdit, btnDelete, btnClose, txtExamCode, cmdExam};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnSearch, &QPushButton::clicked, this, [this] { fgridExam_refresh(); });
    connect(cmdSelect, &QPushButton::clicked, this, [this] { cmdSelect_Click(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAdd_Click(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEdit_Click(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDelete_Click(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(cmdExam, &QPushButton::clicked, this, [this] { cmdExam_Click(); });
    connect(btnRadiologist, &QPushButton::clicked, this, [this] { btnRadiologist_Click(); });
    // A double-click chooses the row in Select mode and edits it otherwise.
    connect(fgridExam, &QTableWidget::cellDoubleClicked, this,
        [this] { OperMode == QLatin1String("Select") ? cmdSelect_Click() : btnEdit_Click(); });
    connect(txtUserId, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.trimmed().isEmpty())
            txtFullName->clear();
    });

    // Placement is restored here and saved in done.
    modGeneral::RestoreWindowPlacement(m_app, *this);
}

void frmExamCoded::setRequest(const PickedInterpretation::Request& request)
{
    // Any earlier choice is cleared, so a new showing starts with nothing picked.
    m_picked.reset();
    OperMode = QStringLiteral("Select");
    cmdSelect->show();
    txtExamCode->setText(request.examCode);
    txtSearch->setText(request.examName);
    txtUserId->setText(request.radiologistId);
    txtFullName->setText(request.radiologistName);
    fgridExam_refresh();
}

void frmExamCoded::fgridExam_refresh()
{
    const WaitCursor wait;
    codedtexts::Filter filter;
    // A value of 1 selects the station's exam codes; any other value selects the hospital's.
    filter.source =
        m_app.g.gUsePacsDBExamCodes == 1 ? codedtexts::ExamSource::Station : codedtexts::ExamSource::Hospital;
    filter.modality = m_app.g.gAcquireModality;
    filter.examNamePrefix = txtSearch->text().trimmed();
    filter.radiologistCode = txtUserId->text().trimmed();
    const RefRows found = codedtexts::list(m_app.db(), filter);
    // On a read error the grid keeps its previous rows.
    if (!found.error.isEmpty()) {
        m_app.prompter.message(found.error);
        return;
    }
    // Focus moves to the grid only when rows were found.
    if (refgrid::fill(fgridExam, found, kColumns))
        fgridExam->setFocus();
}

qlonglong frmExamCoded::currentId() const
{
    // A non-numeric id parses as 0, which every caller treats as no row.
    return refgrid::hasCurrentRow(fgridExam) ? refgrid::current(fgridExam, 0).trimmed().toLongLong() : 0;
}

void frmExamCoded::cmdSelect_Click()
{
    // An empty list offers nothing to choose: the study's interpretation stays as it is.
    const qlonglong id = currentId();
    if (id == 0)
        return;
    // The text is read again by id, so the choice is the stored row and not the grid cell.
    const codedtexts::Text text = codedtexts::find(m_app.db(), id);
    if (!text.error.isEmpty())
        return showFailure(text.error);
    if (!text.found) {
        showFailure(QStringLiteral("ExamCode not found!"));
        // The row has gone since the list was read, so the list is read afresh to match.
        fgridExam_refresh();
        return;
    }
    // Set before accept so that picked() returns it once the dialog has closed.
    m_picked = PickedInterpretation {text.text};
    accept();
}

void frmExamCoded::btnEdit_Click()
{
    const qlonglong id = currentId();
    if (id == 0)
        return showFailure(QStringLiteral("No record to edit!"));
    auto* edit = m_app.windows.get<frmExamCode_Edit>();
    if (!edit->load(id)) {
        // A failed load has already shown its message; that dialog is scheduled for deletion and
        // never shown.
        edit->deleteLater();
        return;
    }
    if (m_app.windows.showModal<frmExamCode_Edit>() == QDialog::Accepted)
        fgridExam_refresh();
}

void frmExamCoded::btnAdd_Click()
{
    auto* add = m_app.windows.get<frmExamCode_Add>();
    // setText moves no focus, so the focus-out lookup would not fire and is run directly. The
    // radiologist's name is copied rather than looked up.
    add->txtExamId->setText(txtExamCode->text());
    add->txtExamId_LostFocus();
    add->txtRadId->setText(txtUserId->text());
    add->txtRadName->setText(txtFullName->text());
    if (m_app.windows.showModal<frmExamCode_Add>() == QDialog::Accepted)
        fgridExam_refresh();
}

void frmExamCoded::btnDelete_Click()
{
    if (m_app.prompter.message(QStringLiteral("Selected Exam Code will be deleted.  Are you sure?"),
            Prompter::Icon::None, Prompter::Buttons::YesNo, QString())
        != Prompter::Answer::Yes)
        return;
    // With no row there is nothing to delete; the list is still asked afresh.
    if (const qlonglong id = currentId(); id != 0) {
        if (const QString error = codedtexts::remove(m_app.db(), id); !error.isEmpty())
            return showFailure(error);
    }
    fgridExam_refresh();
}

void frmExamCoded::cmdExam_Click()
{
    const std::optional<PickedExam> exam =
        m_app.windows.pick<PickedExam>(QStringLiteral("frmExams"), {m_app.g.gAcquireModality});
    // A cancelled picker leaves the filters as they were. Even a pick does not relist until Search
    // is used.
    if (!exam)
        return;
    txtExamCode->setText(exam->examId);
    txtSearch->setText(exam->examName);
}

void frmExamCoded::btnRadiologist_Click()
{
    const std::optional<PickedDoctor> radiologist = m_app.windows.pick<PickedDoctor>(QStringLiteral("frmSelectRad"));
    if (!radiologist) {
        txtUserId->setFocus();
        return;
    }
    txtUserId->setText(radiologist->code);
    txtFullName->setText(radiologist->name);
    // Choosing a radiologist relists at once, unlike choosing an exam.
    fgridExam_refresh();
}

void frmExamCoded::txtUserId_LostFocus()
{
    if (txtUserId->text().trimmed().isEmpty())
        return;
    const QString name = codedtexts::doctorName(m_app.db(), txtUserId->text(), true);
    // An unknown code clears the id, and the empty name then clears txtFullName as well.
    if (name.isEmpty())
        txtUserId->clear();
    txtFullName->setText(name);
}

void frmExamCoded::showFailure(const QString& error)
{
    m_app.prompter.message(error, Prompter::Icon::Critical, Prompter::Buttons::Ok, QString());
}

void frmExamCoded::reject()
{
    // Cleared before closing, so picked() returns nothing after a cancel.
    m_picked.reset();
    QDialog::reject();
}

void frmExamCoded::done(int result)
{
    // Both accept and reject end in done, so the placement is saved on each close.
    modGeneral::SaveWindowPlacement(m_app, *this);
    QDialog::done(result);
}

bool frmExamCoded::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == txtUserId) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to another window or a popup, such as the radiologist picker, runs no lookup.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            txtUserId_LostFocus();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter relists from the search box and edits from the grid, even in Select mode. In
            // txtUserId it opens the picker when the box is empty and otherwise moves to Search.
            if (watched == txtSearch)
                fgridExam_refresh();
            else if (watched == fgridExam)
                btnEdit_Click();
            else if (txtUserId->text().trimmed().isEmpty())
                btnRadiologist_Click();
            else
                btnSearch->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
