/*
 * The study editor window: patient, exam and interpretation boxes over tabs for images and the
 * report, with buttons to save the study row and to start image or video capture. The boxes are
 * mirrored into the application's StudySession: openStudy gathers them and publishStudy hands them
 * over on every change, while showSessionSeries copies the session's series and image numbers
 * back, with m_publishing keeping the two directions from feeding each other. NewTransaction and
 * LoadTransaction fill the boxes for a new or a stored study. ValidateTransaction and SaveTrans
 * must succeed before any capture window opens. closeEvent settles unsaved new images, stops a
 * running import and closes the session.
 */
#include "core/frmTransaction.h"

#include "core/InterpretationFrame.h"
#include "core/ops/AccessionNumber.h"
#include "core/ops/LeadingNumber.h"
#include "core/ops/StudyLookups.h"
#include "core/ops/StudySession.h"
#include "core/ops/TransactionStore.h"
#include "images/ops/StoredFiles.h"
#include "images/ops/StudyRows.h"
#include "platform/DateText.h"
#include "platform/DicomImage.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/UpperCaseKeys.h"
#include "ui/WaitCursor.h"
#include "ui/clsCurrentUser.h"
#include "ui/modGeneral.h"
#include "ui/modMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

namespace {

using Icon = platform::Prompter::Icon;
using Buttons = platform::Prompter::Buttons;

const QColor kDarkGrey(0x40, 0x40, 0x40);
const QColor kLightGrey(0xE0, 0xE0, 0xE0);
const QColor kGrey(0xC0, 0xC0, 0xC0);
const QColor kTeal(0x00, 0x80, 0x80);

// Base colours the inside of an edit box and Window the background of a label or frame, so one
// call serves both kinds. A QLabel shows its Window colour only when it fills its background,
// which is why lblSaved turns that on.
void colour(QWidget* w, const QColor& background, const QColor& text = Qt::black)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
}

// A box: the most characters the user may type into it (0 for no limit) and whether the user types into it.
// The limit holds for typing only: a value the program sets is shown whole, and one too long for its column is
// refused when the study is validated, never cut.
QLineEdit* box(const char* name, int limit, bool typed)
{
    auto* b = named(new QLineEdit, name);
    if (limit > 0) {
        // With limit 20 the pattern is ^.{0,20}$. DotMatchesEverything makes a pasted line break
        // count as one more character instead of making the whole text unacceptable.
        const QRegularExpression upTo(
            QStringLiteral("^.{0,%1}$").arg(limit), QRegularExpression::DotMatchesEverythingOption);
        b->setValidator(new QRegularExpressionValidator(upTo, b));
    }
    // A read-only box still shows and carries whatever the program puts into it; only the user's
    // typing is shut out.
    b->setReadOnly(!typed);
    return b;
}

QPushButton* button(const QString& caption, const char* name)
{
    return named(new QPushButton(caption), name);
}

QPushButton* pickerButton(const char* name)
{
    QPushButton* b = button(QStringLiteral("..."), name);
    b->setFixedWidth(32);
    return b;
}

QString studyTimeNow()
{
    // Hours and minutes only, e.g. 14:05 gives "1405".
    return QTime::currentTime().toString(QStringLiteral("hhmm"));
}

bool isTabOrEnter(const QKeyEvent* key)
{
    // Tab counts only without Shift, Ctrl or Alt, so Shift+Tab keeps Qt's normal backward move.
    // Return and Enter count with any modifier.
    const bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    return (key->key() == Qt::Key_Tab && plain) || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// What a code picker's choice puts into the code box and the name box beside it.
std::pair<QString, QString> codeAndName(const PickedExam& exam)
{
    // pickCode calls codeAndName on its Picked type, and overload resolution picks the matching
    // version, so each picker needs exactly one overload here.
    return {exam.examId, exam.examName};
}
std::pair<QString, QString> codeAndName(const PickedDoctor& doctor)
{
    return {doctor.code, doctor.name};
}
std::pair<QString, QString> codeAndName(const PickedTechnologist& tech)
{
    // The technologist's box shows one name composed from three parts, while the other pickers
    // give a ready-made name.
    return {tech.id, lookups::displayName(tech.lastName, tech.firstName, tech.middleName)};
}

}

// The order matters: the widgets must exist before InterpretationFrame gets *this and before
// bindSession reads the boxes into the session. The three interpretation buttons are taken from
// the frame after it is built.
frmTransaction::frmTransaction(AppContext& app) : m_app(app)
{
    setObjectName(QStringLiteral("frmTransaction"));
    setWindowTitle(QStringLiteral("Transaction"));
    setWindowFlag(Qt::Window);
    buildControls();
    m_interpretation = new InterpretationFrame(m_app, *this);
    cmdCoded = m_interpretation->cmdCoded;
    cmdSave = m_interpretation->cmdSave;
    cmdSavePrint = m_interpretation->cmdSavePrint;
    wireEvents();
    bindSession();
    // SetSavedState(false) only hides "(Saved)" and enables Save; it never disables the
    // interpretation frame, hence the explicit call after it.
    SetSavedState(false);
    fraInt->setEnabled(false);
    // Placement and default radiologist run here and again in loadStep each time the window is
    // shown.
    modGeneral::RestoreWindowPlacement(m_app, *this);
    DefaultRadiologist();
}

// The list goes into the layout that buildControls created for fraImages without keeping a
// pointer, so this is usable only after construction.
void frmTransaction::placeImageList(QWidget* list)
{
    ctlImageList1 = list;
    fraImages->layout()->addWidget(list);
}

void frmTransaction::buildControls()
{
    // The buddy makes a caption's & mnemonic move focus into its box: "&Radiologist:" lets Alt+R
    // reach txtRadId.
    auto label = [](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text);
        l->setBuddy(buddy);
        return l;
    };

    fraPatient = named(new QGroupBox(QStringLiteral("Patient")), "fraPatient");
    txtHospNum = box("txtHospNum", 20, false);
    txtPatientID = box("txtPatientID", 20, true);
    btnPatient = button(QStringLiteral("&Select Patient"), "btnPatient");
    btnPatient->setToolTip(QStringLiteral("Select Patient"));
    cmdWorklist = button(QStringLiteral("&Worklist Patient"), "cmdWorklist");
    txtLName = box("txtLName", 50, false);
    // This is real text, not a placeholder, so it is what openStudy reads as the last name until a
    // patient is chosen or shown.
    txtLName->setText(QStringLiteral("LAST NAME"));
    txtFName = box("txtFName", 50, false);
    txtMName = box("txtMName", 50, false);
    txtBDate = box("txtBDate", 50, false);
    txtGender = box("txtGender", 50, false);
    // Every patient box is read-only except the registration number, and the dark colour sets all
    // of them apart from the exam boxes.
    for (QLineEdit* b : {txtHospNum, txtPatientID, txtLName, txtFName, txtMName, txtBDate, txtGender})
        colour(b, kDarkGrey, Qt::white);
    auto* patient = new QGridLayout(fraPatient);
    patient->addWidget(label(QStringLiteral("Hosp Num:"), txtHospNum), 0, 0);
    patient->addWidget(txtHospNum, 0, 1);
    patient->addWidget(label(QStringLiteral("Registration Number:"), txtPatientID), 0, 2);
    patient->addWidget(txtPatientID, 0, 3);
    patient->addWidget(btnPatient, 0, 4);
    patient->addWidget(cmdWorklist, 0, 5);
    patient->addWidget(label(QStringLiteral("Last Name:"), txtLName), 1, 0);
    patient->addWidget(txtLName, 1, 1);
    patient->addWidget(label(QStringLiteral("First Name:"), txtFName), 1, 2);
    patient->addWidget(txtFName, 1, 3);
    patient->addWidget(label(QStringLiteral("Middle Name:"), txtMName), 1, 4);
    patient->addWidget(txtMName, 1, 5);
    patient->addWidget(label(QStringLiteral("Birth Date:"), txtBDate), 2, 0);
    patient->addWidget(txtBDate, 2, 1);
    patient->addWidget(label(QStringLiteral("Gender:"), txtGender), 2, 2);
    patient->addWidget(txtGender, 2, 3);

    Frame1 = named(new QGroupBox(QStringLiteral("Exam")), "Frame1");
    txtTransNo = box("txtTransNo", 20, true);
    txtTransNo->setToolTip(QStringLiteral("or Request Number"));
    btnRefresh = button(QStringLiteral("generate"), "btnRefresh");
    txtExamId = box("txtExamId", 20, true);
    btnExamID = pickerButton("btnExamID");
    txtExamName = box("txtExamName", 45, false);
    txtDocID = box("txtDocID", 20, true);
    btnDocID = pickerButton("btnDocID");
    txtDocName = box("txtDocName", 100, false);
    txtTechID = box("txtTechID", 20, true);
    btnTechID = pickerButton("btnTechID");
    txtTechnologist = box("txtTechnologist", 100, false);
    // The user id is never typed: NewTranDefault puts in the signed-in user's code and
    // LoadTransaction the stored one.
    txtUserId = box("txtUserId", 20, false);
    txtFileNo = box("txtFileNo", 15, true);
    // A limit of 0 leaves the box without a validator; these values come from the program, or, for
    // the date and numbers, are checked elsewhere.
    txtExamType = box("txtExamType", 0, false);
    txtTransDate = box("txtTransDate", 0, true);
    txtStudyUID = box("txtStudyUID", 0, false);
    txtSeriesUID = box("txtSeriesUID", 0, false);
    txtSeriesNum = box("txtSeriesNum", 0, true);
    txtImgNum = box("txtImgNum", 0, true);
    lblSaved = named(new QLabel(QStringLiteral("(Saved)")), "lblSaved");
    lblSaved->setAutoFillBackground(true);
    colour(lblSaved, kGrey, kTeal);
    // White marks typed codes, light grey the names and values the program fills, grey the typed
    // date and numbers.
    for (QLineEdit* b : {txtTransNo, txtExamId, txtDocID, txtTechID, txtFileNo})
        colour(b, Qt::white);
    for (QLineEdit* b : {txtExamName, txtDocName, txtTechnologist, txtUserId, txtExamType, txtStudyUID, txtSeriesUID})
        colour(b, kLightGrey);
    for (QLineEdit* b : {txtTransDate, txtSeriesNum, txtImgNum})
        colour(b, kGrey);

    auto* exam = new QGridLayout(Frame1);
    // Columns: 0 caption, 1 code, 2 picker button, 3 name. A nullptr skips its cell, so the
    // accession row has no name box and the user row has neither button nor name.
    auto codeRow = [&](int row, const QString& caption, QLineEdit* code, QPushButton* pick, QLineEdit* name) {
        exam->addWidget(label(caption, code), row, 0);
        exam->addWidget(code, row, 1);
        if (pick)
            exam->addWidget(pick, row, 2);
        if (name)
            exam->addWidget(name, row, 3);
    };
    codeRow(0, QStringLiteral("Accession #:"), txtTransNo, btnRefresh, nullptr);
    codeRow(1, QStringLiteral("Exam:"), txtExamId, btnExamID, txtExamName);
    codeRow(2, QStringLiteral("Ref. Doctor:"), txtDocID, btnDocID, txtDocName);
    codeRow(3, QStringLiteral("Technologist:"), txtTechID, btnTechID, txtTechnologist);
    codeRow(4, QStringLiteral("User ID:"), txtUserId, nullptr, nullptr);
    // The second column of captions and boxes sits in grid columns 4 and 5, rows 0 to 6, and the
    // loop leaves row at 7 for "(Saved)" below them.
    const std::pair<QString, QLineEdit*> right[] = {{QStringLiteral("File No:"), txtFileNo},
        {QStringLiteral("Modality:"), txtExamType}, {QStringLiteral("Trans Date:"), txtTransDate},
        {QStringLiteral("Study UID:"), txtStudyUID}, {QStringLiteral("Series UID:"), txtSeriesUID},
        {QStringLiteral("Series Num:"), txtSeriesNum}, {QStringLiteral("Image Num:"), txtImgNum}};
    int row = 0;
    for (const auto& [caption, b] : right) {
        exam->addWidget(label(caption, b), row, 4);
        exam->addWidget(b, row, 5);
        ++row;
    }
    exam->addWidget(lblSaved, row, 5);
    // Only the name column and the right-hand value column widen when the window grows.
    exam->setColumnStretch(3, 1);
    exam->setColumnStretch(5, 1);

    btnCancel = button(QStringLiteral("Close"), "btnCancel");
    cmdSaveTrans = button(QStringLiteral("&Save"), "cmdSaveTrans");
    cmdCaptureImage[0] = button(QStringLiteral("Capture Image DirectShow"), "cmdCaptureImage_0");
    cmdCaptureImage[1] = button(QStringLiteral("Capture Image Internal Card"), "cmdCaptureImage_1");
    btnProceed = button(QStringLiteral("Capture Video"), "btnProceed");
    auto* commands = new QVBoxLayout;
    // The five command buttons stack down the right side, each at least 40 pixels high, with the
    // stretch pushing them to the top.
    for (QPushButton* b : {btnCancel, cmdSaveTrans, cmdCaptureImage[0], cmdCaptureImage[1], btnProceed}) {
        b->setMinimumHeight(40);
        commands->addWidget(b);
    }
    commands->addStretch();

    SSTab1 = named(new QTabWidget, "SSTab1");
    fraImages = named(new QWidget, "fraImages");
    // The layout is owned by fraImages and found again through fraImages->layout() in
    // placeImageList.
    new QVBoxLayout(fraImages);
    fraInt = named(new QGroupBox(QStringLiteral("Interpretation")), "fraInt");
    txtRadId = box("txtRadId", 20, true);
    btnRad = pickerButton("btnRad");
    txtRadName = box("txtRadName", 100, false);
    txtIntBy = box("txtIntBy", 50, false);
    txtInterpret = named(new QPlainTextEdit, "txtInterpret");
    auto* interpretation = new QGridLayout(fraInt);
    interpretation->addWidget(label(QStringLiteral("&Radiologist:"), txtRadId), 0, 0);
    interpretation->addWidget(txtRadId, 0, 1);
    interpretation->addWidget(btnRad, 0, 2);
    interpretation->addWidget(txtRadName, 0, 3);
    interpretation->addWidget(label(QStringLiteral("by:"), txtIntBy), 1, 0);
    interpretation->addWidget(txtIntBy, 1, 1, 1, 3);
    interpretation->addWidget(txtInterpret, 2, 0, 1, 4);
    // The interpretation frame sits on its own page so the Report tab holds it with margins.
    auto* report = new QWidget;
    (new QVBoxLayout(report))->addWidget(fraInt);
    SSTab1->addTab(fraImages, QStringLiteral("Images"));
    SSTab1->addTab(report, QStringLiteral("Report"));
    // The Tools tab is an empty page.
    SSTab1->addTab(new QWidget, QStringLiteral("Tools"));
    SSTab1->setCurrentIndex(0);

    // Hidden until a new study shows them.
    btnRefresh->hide();
    // NewTranDefault shows these three; a loaded study keeps them hidden, so its accession number
    // and patient cannot be replaced from here.
    btnPatient->hide();
    cmdWorklist->hide();

    auto* top = new QVBoxLayout;
    top->addWidget(fraPatient);
    top->addWidget(Frame1);
    auto* upper = new QHBoxLayout;
    upper->addLayout(top, 1);
    upper->addLayout(commands);
    auto* window = new QVBoxLayout(this);
    window->addLayout(upper);
    window->addWidget(SSTab1, 1);
    // A starting size only; RestoreWindowPlacement in the constructor and loadStep can replace it.
    resize(1000, 760);
}

void frmTransaction::wireEvents()
{
    // Registration number, referring doctor, technologist and radiologist codes take digits only;
    // exam codes and file numbers are forced to upper case.
    for (QLineEdit* b : {txtPatientID, txtDocID, txtTechID, txtRadId})
        modMain::installNumbersOnly(b);
    installUpperCaseKeys(txtExamId);
    installUpperCaseKeys(txtFileNo);
    // eventFilter receives focus and key events of these seven objects; only the four code boxes
    // look up on focus loss, the rest take part in Tab and Enter handling.
    for (QObject* o : {static_cast<QObject*>(txtPatientID), static_cast<QObject*>(txtFileNo),
             static_cast<QObject*>(txtExamId), static_cast<QObject*>(txtDocID), static_cast<QObject*>(txtTechID),
             static_cast<QObject*>(txtRadId), static_cast<QObject*>(btnRefresh)})
        o->installEventFilter(this);

    // Emptying a code also empties the name beside it, and any edit to the code marks the study
    // unsaved so Save comes back.
    auto codeChanged = [this](QLineEdit* code, QLineEdit* name) {
        connect(code, &QLineEdit::textChanged, this, [this, name](const QString& text) {
            if (text.trimmed().isEmpty())
                name->clear();
            SetSavedState(false);
        });
    };
    codeChanged(txtDocID, txtDocName);
    codeChanged(txtExamId, txtExamName);
    codeChanged(txtTechID, txtTechnologist);
    // The other boxes the study row keeps: a change to them must be savable, not hidden behind "(Saved)".
    for (QLineEdit* b : {txtFileNo, txtTransNo, txtHospNum, txtTransDate})
        connect(b, &QLineEdit::textChanged, this, [this] { SetSavedState(false); });
    // The radiologist belongs to the interpretation, so changing it clears the name but leaves the
    // study's saved state alone.
    connect(txtRadId, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.trimmed().isEmpty())
            txtRadName->clear();
    });
    // Emptying the registration number clears the patient boxes; ClearPatient clears this box
    // again, but it is already empty, so no further textChanged follows. The hospital number is
    // kept.
    connect(txtPatientID, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.trimmed().isEmpty())
            ClearPatient();
    });

    // Close goes through close() and therefore through closeEvent and its question about new
    // images.
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdSaveTrans, &QPushButton::clicked, this, [this] { cmdSaveTrans_Click(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefresh_Click(); });
    connect(btnPatient, &QPushButton::clicked, this, [this] { btnPatient_Click(); });
    connect(cmdWorklist, &QPushButton::clicked, this, [this] { cmdWorklist_Click(); });
    connect(btnExamID, &QPushButton::clicked, this, [this] { btnExamID_Click(); });
    connect(btnDocID, &QPushButton::clicked, this, [this] { btnDocID_Click(); });
    connect(btnTechID, &QPushButton::clicked, this, [this] { btnTechID_Click(); });
    connect(btnRad, &QPushButton::clicked, this, [this] { btnRad_Click(); });
    // Index 0 opens the still-capture window and index 1 the internal-card one; see
    // cmdCaptureImage_Click.
    connect(cmdCaptureImage[0], &QPushButton::clicked, this, [this] { cmdCaptureImage_Click(0); });
    connect(cmdCaptureImage[1], &QPushButton::clicked, this, [this] { cmdCaptureImage_Click(1); });
    connect(btnProceed, &QPushButton::clicked, this, [this] { btnProceed_Click(); });
}

void frmTransaction::bindSession()
{
    // The session opens with the boxes' starting values; publishing is turned on afterwards, so
    // nothing is written into the session before it is open.
    m_app.session().open(openStudy());
    m_publishing = true;
    // These 19 boxes are the ones openStudy reads. The code boxes for doctor, technologist and
    // radiologist are absent because only the names beside them go into the session.
    for (QLineEdit* b : {txtTransNo, txtStudyUID, txtSeriesUID, txtSeriesNum, txtImgNum, txtHospNum, txtPatientID,
             txtLName, txtFName, txtMName, txtBDate, txtGender, txtExamId, txtExamName, txtExamType, txtDocName,
             txtTechnologist, txtTransDate, txtFileNo})
        connect(b, &QLineEdit::textChanged, this, &frmTransaction::publishStudy);
    connect(&m_app.session(), &StudySession::studyChanged, this, &frmTransaction::showSessionSeries);
    // While the session imports, Close, Save, Select Patient and Worklist are held, and released
    // when the import ends.
    connect(&m_app.session(), &StudySession::importingChanged, this, [this](bool importing) {
        if (importing)
            m_heldDuringImport.hold({btnCancel, cmdSaveTrans, btnPatient, cmdWorklist});
        else
            m_heldDuringImport.release();
    });
}

void frmTransaction::publishStudy()
{
    // Also false once the editor has closed, so late text changes never reach a closed session.
    if (!m_publishing)
        return;
    // The session's announcement of the editor's own values has nothing to bring back into the boxes.
    m_publishing = false;
    m_app.session().update(openStudy());
    m_publishing = true;
}

void frmTransaction::showSessionSeries()
{
    // Nothing is shown while no study is open in the session.
    if (!m_publishing || !m_app.session().study())
        return;
    // Copied, so the values used below stay as they were while the boxes change.
    const OpenStudy study = *m_app.session().study();
    // The boxes take the session's values without handing them back half changed.
    m_publishing = false;
    // Each box is set only when it differs, so an unchanged value emits no textChanged.
    if (txtSeriesUID->text() != study.seriesUid)
        txtSeriesUID->setText(study.seriesUid);
    if (txtSeriesNum->text() != study.seriesNumber)
        txtSeriesNum->setText(study.seriesNumber);
    // The session keeps the image number as an integer, so 7 is compared and shown as "7".
    if (const QString number = QString::number(study.imageNumber); txtImgNum->text() != number)
        txtImgNum->setText(number);
    m_publishing = true;
}

void frmTransaction::showMessages(const QStringList& messages)
{
    // Each message gets its own prompt, in the order given.
    for (const QString& message : messages)
        m_app.prompter.message(message);
}

// Run at the end of both NewTransaction and LoadTransaction. processEvents lets the window appear
// and repaint before the caller goes on.
void frmTransaction::loadStep()
{
    modGeneral::RestoreWindowPlacement(m_app, *this);
    DefaultRadiologist();
    show();
    raise();
    activateWindow();
    QCoreApplication::processEvents();
}

void frmTransaction::keyPressEvent(QKeyEvent* event)
{
    // Esc anywhere in the window presses "Close".
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnCancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmTransaction::keepOrDropNewImages()
{
    StudySession& session = m_app.session();
    // A clip still being recorded is one of the study's new images: it is finished and listed, then counted.
    session.finishRecordings();
    const int count = session.newRowCount();
    // With nothing new there is nothing to ask and the caller may go on.
    if (count == 0)
        return true;
    const QString question = QStringLiteral("This study has %1 new image(s) that are not saved in the image store.\n\n"
                                            "Yes saves them now, No discards them, Cancel goes back to the study.")
                                 .arg(count);
    // Yes saves and returns whether saving worked, so a failed save keeps the study open. No
    // discards the new images and lets the caller go on. Cancel, or any other answer, stops the
    // caller.
    switch (m_app.prompter.message(question, Icon::Question, Buttons::YesNoCancel)) {
    case platform::Prompter::Answer::Yes: {
        RowsSaved saved;
        {
            // The wait cursor ends with this inner block, so the messages that follow are shown
            // with the normal cursor.
            const WaitCursor wait;
            saved = SaveNewRows(session, m_app.db(), m_app.imageStation());
        }
        showMessages(saved.messages);
        if (saved.saved)
            modMain::LogMessage(m_app, QStringLiteral("Done."));
        return saved.saved;
    }
    case platform::Prompter::Answer::No:
        showMessages(DiscardNewRows(session, m_app.imageStation()));
        return true;
    default:
        return false;
    }
}

void frmTransaction::closeEvent(QCloseEvent* event)
{
    // Captured images live only in the temporary folder until they are saved. Cancel keeps the study open, and a
    // folder import running for it goes on.
    if (!keepOrDropNewImages()) {
        // An ignored close event keeps the window open and makes close() return false, which
        // NewTransaction relies on.
        event->ignore();
        return;
    }
    // A folder import adds no row once its study's editor is closing.
    m_app.session().stopImport();
    modGeneral::SaveWindowPlacement(m_app, *this);
    QWidget::closeEvent(event);
    // The study goes with the editor; a closed editor writes no more into the session.
    m_publishing = false;
    disconnect(&m_app.session(), nullptr, this, nullptr);
    m_app.session().close();
}

void frmTransaction::NewTransaction()
{
    // An editor already holding a study is closed first, and the new study is started in whatever
    // editor the window registry now returns. If closing is refused, or the registry gives back
    // this same editor or none, nothing more happens.
    if (m_holdsStudy) {
        if (!close())
            return;
        if (auto* fresh = m_app.windows.get<frmTransaction>(); fresh && fresh != this)
            fresh->NewTransaction();
        return;
    }
    NewTranDefault();
    // The modality comes from the settings store, "US" when no value is stored.
    txtExamType->setText(m_app.settings.get(QStringLiteral("Talvinorex"), QStringLiteral("Main"),
        QStringLiteral("AcquireModalityCode"), QStringLiteral("US")));
    loadStep();
}

void frmTransaction::NewTranDefault()
{
    // Marks the editor as holding a study, so a later NewTransaction closes it first.
    m_holdsStudy = true;
    txtTransDate->setText(datetext::text(QDate::currentDate()));
    m_studyTime = studyTimeNow();
    // The study time is not kept in a box, so no textChanged carries it; this call hands it to the
    // session.
    publishStudy();
    txtStudyUID->setText(platform::newUid());
    // The signed-in user is put in both as the user and as the technologist; the technologist
    // lookup then fills the name, or clears both boxes when the code is unknown.
    txtUserId->setText(m_app.gCurrentUser->EmployeeCode());
    btnRefresh->show();
    btnPatient->show();
    cmdWorklist->show();
    txtTechID->setText(m_app.gCurrentUser->EmployeeCode());
    txtTechID_LostFocus();
    // The series number starts at "0" before the session starts a new series for the study.
    txtSeriesNum->setText(QStringLiteral("0"));
    NewSeries();
}

void frmTransaction::NewSeries()
{
    m_app.session().newSeries();
}

void frmTransaction::LoadTransaction(const QString& TranNo)
{
    // The open study's unsaved new images are settled first; Cancel leaves the open study in
    // place.
    if (!keepOrDropNewImages())
        return;
    // An empty number loads nothing but still shows the window in the saved state.
    if (!TranNo.isEmpty()) {
        // Set before the lookup, so it is set even when the number turns out to be unknown.
        m_holdsStudy = true;
        const TransactionStore::Found found = TransactionStore(m_app.db()).find(TranNo);
        if (!found.error.isEmpty()) {
            showDatabaseError(found.error);
        } else if (!found.row) {
            m_app.prompter.message(
                QStringLiteral("Transaction No. not found!"), Icon::Critical, Buttons::Ok, QString());
        } else {
            const TransactionRow& row = *found.row;
            txtHospNum->setText(row.hospnum);
            txtPatientID->setText(row.patient_id);
            txtTransNo->setText(row.trans_no);
            txtFileNo->setText(row.file_no);
            txtExamType->setText(row.RevenueID);
            txtExamId->setText(row.exam_id);
            txtDocID->setText(row.refdoc_id);
            // Only the radiologist code is trimmed before it goes into its box.
            txtRadId->setText(row.radiologist_id.trimmed());
            txtTechID->setText(row.technologist_id);
            txtTransDate->setText(row.date_trans);
            txtUserId->setText(row.by_trans);
            txtInterpret->setPlainText(row.interpretation);
            // The interpreter's full name and the stored interpretation date, joined by one space;
            // an unknown user leaves just a space and the date.
            txtIntBy->setText(GetUserFullName(row.by_interpret) + QLatin1Char(' ') + row.date_interpret);
            txtStudyUID->setText(row.StudyUID);
            // Images taken now join the study's stored ones with the same Study Time.
            m_studyTime = StoredStudyTime(m_app.db(), row.trans_no, m_app.g.gServerName, m_app.g.gOverrideImgPath);
            if (m_studyTime.isEmpty())
                m_studyTime = studyTimeNow();
            // Publishes the study time found above, which no box carries.
            publishStudy();
            // The lookups fill the exam, radiologist, doctor and technologist names from the
            // loaded codes, and ShowPatient fills the patient boxes from the hospital number.
            txtExamId_LostFocus();
            RefreshDocs();
            ShowPatient(txtHospNum->text());
        }
        // The stored images are loaded even when the row was not found or the lookup failed.
        ReloadImages();
    }
    // This also holds when the number was empty or not found, so the interpretation frame is
    // enabled in those cases too.
    SetSavedState(true);
    loadStep();
}

// Only the study's boxes go into the row; interpretation fields are left default. Both saving and
// the column-length check use this row.
TransactionRow frmTransaction::studyRow() const
{
    TransactionRow row;
    row.trans_no = txtTransNo->text();
    row.patient_id = txtPatientID->text();
    row.hospnum = txtHospNum->text();
    row.RevenueID = txtExamType->text();
    row.file_no = txtFileNo->text();
    row.exam_id = txtExamId->text();
    row.refdoc_id = txtDocID->text();
    row.radiologist_id = txtRadId->text();
    row.technologist_id = txtTechID->text();
    row.by_trans = txtUserId->text();
    row.date_trans = txtTransDate->text();
    row.StudyUID = txtStudyUID->text();
    return row;
}

bool frmTransaction::SaveTrans()
{
    // A number held by another study is prompted; any other failure is only logged, with the
    // store's error appended. Success beeps and marks the study saved.
    const TransactionStore::Saved saved = TransactionStore(m_app.db()).save(studyRow());
    if (saved.otherStudy) {
        m_app.prompter.message(
            QStringLiteral("Accession Num already belongs to another study!"), Icon::Critical, Buttons::Ok, QString());
        return false;
    }
    if (!saved.error.isEmpty()) {
        modMain::LogMessage(m_app, QStringLiteral("Cannot save, check field sizes.") + saved.error);
        return false;
    }
    m_app.prompter.beep();
    SetSavedState(true);
    return true;
}

QString frmTransaction::GetPatName() const
{
    // Last, first and middle name joined by carets, e.g. "LAST^FIRST^" when there is no middle
    // name.
    return txtLName->text() + QLatin1Char('^') + txtFName->text() + QLatin1Char('^') + txtMName->text();
}

OpenStudy frmTransaction::openStudy() const
{
    OpenStudy study;
    study.transNo = txtTransNo->text();
    study.studyUid = txtStudyUID->text();
    study.seriesUid = txtSeriesUID->text();
    study.seriesNumber = txtSeriesNum->text();
    // leadingNumber turns the image number box's text into the integer the session keeps.
    study.imageNumber = static_cast<qint64>(leadingNumber(txtImgNum->text()));
    study.hospNum = txtHospNum->text();
    study.patientId = txtPatientID->text();
    study.lastName = txtLName->text();
    study.firstName = txtFName->text();
    study.middleName = txtMName->text();
    study.birthDate = datetext::parse(txtBDate->text());
    study.gender = txtGender->text();
    study.examId = txtExamId->text();
    study.examName = txtExamName->text();
    study.modality = txtExamType->text();
    study.refDocName = txtDocName->text();
    study.technologist = txtTechnologist->text();
    study.transDate = datetext::parse(txtTransDate->text());
    study.fileNo = txtFileNo->text();
    study.studyTime = m_studyTime;
    return study;
}

bool frmTransaction::ValidateTransaction()
{
    // The check is made on the hospital number box, trimmed, so spaces alone do not count.
    if (!modMain::Required(m_app.prompter, txtHospNum->text().trimmed(), QStringLiteral("Patient ID is required!")))
        return false;
    if (!modMain::Required(m_app.prompter, txtTransNo->text().trimmed(), QStringLiteral("Accession Num is required!")))
        return false;
    // The accession number becomes a folder and file name when images are stored.
    if (!accession::usableAsFileName(txtTransNo->text())) {
        m_app.prompter.message(accession::unusableMessage(), Icon::Critical, Buttons::Ok, QString());
        return false;
    }
    // The images carry it as their Accession Number and Study ID, which hold at most 16 characters.
    if (txtTransNo->text().trimmed().size() > accession::kLongestInImages) {
        m_app.prompter.message(accession::tooLongMessage(), Icon::Critical, Buttons::Ok, QString());
        return false;
    }
    // The length check runs on the same row SaveTrans would write; a non-empty text names the
    // offending value and stops the save.
    if (const QString tooLong = TransactionStore::tooLongForItsColumn(studyRow()); !tooLong.isEmpty()) {
        m_app.prompter.message(tooLong, Icon::Critical, Buttons::Ok, QString());
        return false;
    }
    const QString transDate = txtTransDate->text();
    // An empty date passes; any other text must parse. The message shows today's date in the same
    // text form as an example of what to type.
    if (!transDate.trimmed().isEmpty() && !datetext::parse(transDate).isValid()) {
        m_app.prompter.message(QStringLiteral("Trans Date \"%1\" is not a date: type it as %2.")
                                   .arg(transDate, datetext::text(QDate::currentDate())),
            Icon::Critical, Buttons::Ok, QString());
        return false;
    }
    return true;
}

void frmTransaction::ShowPatient(const QString& key)
{
    // gUseHospPat equal to 1 selects the lookup by hospital number; the boxes change only when the
    // patient is found.
    const lookups::Patient p = lookups::patient(m_app.db(), m_app.g.gUseHospPat == 1, key);
    if (!p.error.isEmpty()) {
        showDatabaseError(p.error);
        return;
    }
    if (!p.found) {
        m_app.prompter.message(QStringLiteral("Transaction No. not found!"), Icon::Critical, Buttons::Ok, QString());
        return;
    }
    txtFName->setText(p.first);
    txtMName->setText(p.middle);
    txtLName->setText(p.last);
    txtGender->setText(p.sex);
    txtBDate->setText(p.birthDate);
}

void frmTransaction::ClearPatient()
{
    // The hospital number is not among them, so it survives.
    for (QLineEdit* b : {txtPatientID, txtFName, txtMName, txtLName, txtBDate, txtGender})
        b->clear();
}

void frmTransaction::ReloadImages()
{
    QStringList problems;
    {
        const WaitCursor wait;
        // The wait cursor ends with this block, before the problems are shown.
        problems = LoadStudyRows(m_app.session(), m_app.db(), m_app.imageStation());
    }
    showMessages(problems);
}

QString frmTransaction::NextTransNo()
{
    const TransactionStore::Drawn drawn = TransactionStore(m_app.db()).nextTransNo();
    // Exhaustion is checked before a database error, and both return an empty string, which
    // btnRefresh_Click takes as no number.
    if (drawn.exhausted) {
        m_app.prompter.message(
            QStringLiteral("The accession counter has reached %1, the largest number it can give out. "
                           "No number was generated.")
                .arg(TransactionStore::kLargestTransNo),
            Icon::Critical);
        return {};
    }
    if (!drawn.error.isEmpty()) {
        showDatabaseError(drawn.error);
        return {};
    }
    return drawn.number;
}

void frmTransaction::SetSavedState(bool saved)
{
    // Only true enables the interpretation frame, and false never disables it, so once enabled it
    // stays enabled.
    if (saved)
        fraInt->setEnabled(true);
    lblSaved->setVisible(saved);
    cmdSaveTrans->setEnabled(!saved);
}

QString frmTransaction::GetUserFullName(const QString& employeeCode)
{
    // The error is shown and the name is still returned, whatever the lookup left in it.
    const lookups::Name user = lookups::userFullName(m_app.db(), employeeCode);
    if (!user.error.isEmpty())
        showDatabaseError(user.error);
    return user.name;
}

bool frmTransaction::ValidateInterpretation()
{
    // The interpretation's validation, saving and printing live in InterpretationFrame; these
    // calls only forward to it.
    return m_interpretation->ValidateInterpretation();
}

bool frmTransaction::SaveInterpretation()
{
    return m_interpretation->SaveInterpretation();
}

void frmTransaction::SaveAndPrint()
{
    m_interpretation->SaveAndPrint();
}

void frmTransaction::PrintResult(const QString& title)
{
    m_interpretation->PrintResult(title);
}

void frmTransaction::DefaultRadiologist()
{
    // Only an empty radiologist box takes the default, so one already loaded or typed is kept.
    if (!txtRadId->text().isEmpty())
        return;
    txtRadId->setText(m_app.g.gDefaultRadId);
    txtRadName->setText(m_app.g.gDefaultRadName);
}

void frmTransaction::lookUp(const CodeLookup& lookup)
{
    const QString code = lookup.code->text().trimmed();
    // "0" is the radiologist code of no radiologist.
    if (code.isEmpty() || (lookup.code == txtRadId && code == QLatin1String("0")))
        return;
    // The lookup function differs per box: exam, doctor or technologist. The radiologist uses the
    // doctor lookup.
    const lookups::Name found = lookup.find(m_app.db(), code);
    if (!found.error.isEmpty()) {
        showDatabaseError(found.error);
    } else if (found.found) {
        lookup.name->setText(found.name);
    } else {
        // An unknown code empties both boxes: typing an exam code that is not found leaves the
        // exam code and name blank. A database error leaves both as they were.
        lookup.code->clear();
        lookup.name->clear();
    }
}

void frmTransaction::txtExamId_LostFocus()
{
    lookUp({txtExamId, txtExamName, lookups::exam});
}

void frmTransaction::txtDocID_LostFocus()
{
    lookUp({txtDocID, txtDocName, lookups::doctor});
}

void frmTransaction::txtTechID_LostFocus()
{
    lookUp({txtTechID, txtTechnologist, lookups::technologist});
}

void frmTransaction::txtRadId_LostFocus()
{
    lookUp({txtRadId, txtRadName, lookups::doctor});
}

void frmTransaction::RefreshDocs()
{
    // Refreshes the three names from the codes just loaded, radiologist first.
    txtRadId_LostFocus();
    txtDocID_LostFocus();
    txtTechID_LostFocus();
}

void frmTransaction::showDatabaseError(const QString& description)
{
    m_app.prompter.message(description, Icon::Critical);
}

bool frmTransaction::eventFilter(QObject* watched, QEvent* event)
{
    // This branch always returns false, so the box still handles its own focus loss after the
    // lookup.
    if (event->type() == QEvent::FocusOut) {
        // Leaving the box for another control of the window runs its lookup; switching windows does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus moved by setFocus in tabOrEnter or pickCode has a different reason, so it runs the
        // lookup too; opening a picker window does not.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == txtExamId)
                txtExamId_LostFocus();
            else if (watched == txtDocID)
                txtDocID_LostFocus();
            else if (watched == txtTechID)
                txtTechID_LostFocus();
            else if (watched == txtRadId)
                txtRadId_LostFocus();
        }
        return false;
    }
    // Only plain Tab, Return or Enter go further; every other event passes on untouched.
    if (event->type() != QEvent::KeyPress || !isTabOrEnter(static_cast<QKeyEvent*>(event)))
        return false;

    const int key = static_cast<QKeyEvent*>(event)->key();
    // On the generate button Tab moves on as usual, while Return or Enter draws a number, jumps to
    // the file number and is consumed.
    if (watched == btnRefresh) {
        if (key == Qt::Key_Tab)
            return false;
        btnRefresh_Click();
        txtFileNo->setFocus();
        return true;
    }
    // A filled radiologist box swallows Return or Enter and lets Tab move on as usual; an empty
    // one opens the radiologist picker for either key.
    if (watched == txtRadId) {
        if (!txtRadId->text().trimmed().isEmpty())
            return key != Qt::Key_Tab;
        btnRad_Click();
        return true;
    }
    // What remains are the five line edits in the stops table, so the cast holds. Returning true
    // keeps Qt from also moving focus on Tab.
    tabOrEnter(static_cast<QLineEdit*>(watched));
    return true;
}

void frmTransaction::tabOrEnter(QLineEdit* b)
{
    // Tab or Enter in an empty code box opens its picker; otherwise it moves on.
    const struct {
        QLineEdit* box;
        void (frmTransaction::*whenEmpty)();
        QWidget* next;
    } stops[] = {
        {txtPatientID, &frmTransaction::btnPatient_Click, txtFileNo},
        {txtFileNo, nullptr, txtExamId},
        {txtExamId, &frmTransaction::btnExamID_Click, txtDocID},
        {txtDocID, &frmTransaction::btnDocID_Click, txtTechID},
        {txtTechID, &frmTransaction::btnTechID_Click, btnProceed},
    };
    for (const auto& stop : stops) {
        if (stop.box != b)
            continue;
        if (stop.whenEmpty && b->text().trimmed().isEmpty())
            (this->*stop.whenEmpty)();
        else
            stop.next->setFocus();
        return;
    }
}

void frmTransaction::btnRefresh_Click()
{
    const QString number = NextTransNo();
    // When no number could be drawn the accession box keeps what it had.
    if (!number.isEmpty())
        txtTransNo->setText(number);
}

void frmTransaction::btnPatient_Click()
{
    // The request carries whether the picker should work without hospital numbers, the reverse of
    // gUseHospPat being 1.
    const std::optional<PickedPatient> patient =
        m_app.windows.pick<PickedPatient>(QStringLiteral("frmSelectPatient"), {m_app.g.gUseHospPat != 1});
    if (!patient)
        return;

    // The birth date is checked before any box changes, so a refused choice never mixes two patients.
    QString birthDate;
    if (!patient->birthDate.trimmed().isEmpty()) {
        const QDate date = datetext::parse(patient->birthDate);
        if (!date.isValid()) {
            m_app.prompter.message(QStringLiteral("Birth date \"%1\" is not a date.").arg(patient->birthDate));
            return;
        }
        // The birth date is rewritten in the editor's own date text form.
        birthDate = datetext::text(date);
    }
    // The registration number is set before the names, so if the new one is empty, the patient
    // boxes cleared by its handler are filled again just below.
    txtHospNum->setText(patient->hospNum);
    txtPatientID->setText(patient->patientId);
    txtBDate->setText(birthDate);
    txtLName->setText(patient->lastName);
    txtFName->setText(patient->firstName);
    txtMName->setText(patient->middleName);
    txtGender->setText(patient->sex);
    txtFileNo->setFocus();
}

template <class Picked>
void frmTransaction::pickCode(
    const QString& picker, const typename Picked::Request& request, QLineEdit* code, QLineEdit* name, QWidget* next)
{
    // Cancelling the picker leaves both boxes as they were and puts focus back in the code box.
    const std::optional<Picked> chosen = m_app.windows.pick<Picked>(picker, request);
    if (!chosen) {
        code->setFocus();
        return;
    }
    const auto [codeText, nameText] = codeAndName(*chosen);
    code->setText(codeText);
    name->setText(nameText);
    // The technologist picker moves focus nowhere; the radiologist picker moves it to the
    // interpretation frame's Save button.
    if (next)
        next->setFocus();
}

void frmTransaction::btnExamID_Click()
{
    // The exam picker gets the modality box's text as its request.
    pickCode<PickedExam>(QStringLiteral("frmExams"), {txtExamType->text()}, txtExamId, txtExamName, txtDocID);
}

void frmTransaction::btnDocID_Click()
{
    pickCode<PickedDoctor>(QStringLiteral("frmSelectDoc"), {}, txtDocID, txtDocName, txtTechID);
}

void frmTransaction::btnTechID_Click()
{
    pickCode<PickedTechnologist>(QStringLiteral("frmSelectTech"), {}, txtTechID, txtTechnologist, nullptr);
}

void frmTransaction::btnRad_Click()
{
    pickCode<PickedDoctor>(QStringLiteral("frmSelectRad"), {}, txtRadId, txtRadName, cmdSave);
}

void frmTransaction::cmdSaveTrans_Click()
{
    if (ValidateTransaction())
        SaveTrans();
}

void frmTransaction::cmdCaptureImage_Click(int index)
{
    // Without a server name or folder the user is told and the server window is shown, and the
    // capture then goes on regardless.
    if (m_app.g.gServerName.isEmpty() || m_app.g.gServerFolder.isEmpty()) {
        m_app.prompter.message(QStringLiteral("specify capture folder"));
        m_app.windows.show(QStringLiteral("frmServer"));
    }
    // The wait cursor lasts through validation, saving, the new series and opening the capture
    // window.
    const WaitCursor wait;
    if (HoldStudyForImages()) {
        // Each capture window opens on a new series of the study.
        NewSeries();
        m_app.windows.show(index == 0 ? QStringLiteral("frmAcquireImageCapStill") : QStringLiteral("frmAcquireImage"));
    }
}

bool frmTransaction::HoldStudyForImages()
{
    // Images carry the study's patient: they are made only for a study whose row was written.
    if (!ValidateTransaction() || !SaveTrans())
        return false;
    // Once images are about to be made, the accession number and patient can no longer be replaced
    // from this window.
    btnRefresh->setEnabled(false);
    btnPatient->setEnabled(false);
    cmdWorklist->setEnabled(false);
    return true;
}

void frmTransaction::btnProceed_Click()
{
    const WaitCursor wait;
    // Like HoldStudyForImages, but the worklist button stays enabled and no new series is started
    // before the video window opens.
    if (ValidateTransaction() && SaveTrans()) {
        btnRefresh->setEnabled(false);
        btnPatient->setEnabled(false);
        m_app.windows.show(QStringLiteral("frmAcquire"));
    }
}

void frmTransaction::cmdWorklist_Click()
{
    // Nothing changes when the worklist query is cancelled.
    if (const auto study = m_app.windows.pick<PickedWorklistStudy>(QStringLiteral("frmWorklistQuery")))
        takeWorklistStudy(*study);
}

void frmTransaction::takeWorklistStudy(const PickedWorklistStudy& study)
{
    // The reset brings a new study UID, today's date, a fresh study time and series, and the
    // signed-in user as user and technologist, before the worklist values go in.
    NewTranDefault();
    // The id first: emptying or changing it clears the patient boxes, which must keep what follows.
    txtPatientID->setText(study.patientId);
    txtHospNum->setText(study.hospNum);
    txtLName->setText(study.lastName);
    txtMName->setText(study.middleName);
    txtFName->setText(study.firstName);
    txtGender->setText(study.sex);
    txtBDate->setText(study.birthDate);

    // The worklist's accession number replaces any drawn one, and the file number starts empty.
    txtTransNo->setText(study.accessionNumber);
    txtFileNo->clear();

    txtExamId->setText(study.examId);
    // Each lookup fills the name or, for an unknown code, empties both code and name.
    txtExamId_LostFocus();
    txtDocID->setText(study.doctorId);
    txtDocID_LostFocus();

    // Undo the user and technologist the reset put in; the names beside the codes go with them.
    for (QLineEdit* b : {txtRadId, txtRadName, txtTechID, txtTechnologist, txtUserId, txtIntBy})
        b->clear();
    txtInterpret->clear();
}
