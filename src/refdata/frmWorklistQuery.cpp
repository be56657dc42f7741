/*
 * Queries a DICOM modality worklist and lets the user verify one entry and accept it as a patient
 * study. The constructor fills the study date with today, the modality from the acquire setting
 * and the branch code from the DICOM options, and it hides the Verify frame. Search checks the
 * date, then adds each answer to Grid1 as it arrives while events run; m_searching blocks a second
 * search and any closing until the search ends. Select copies the current row into m_chosen and
 * shows Verify. Yes sends m_chosen and the verified boxes to worklist::accept and stores the pick
 * only on Accepted; No hides Verify.
 */
#include "refdata/frmWorklistQuery.h"

#include "platform/DateText.h"
#include "platform/Prompter.h"
#include "refdata/ops/WorklistAccept.h"
#include "refdata/ops/WorklistRow.h"
#include "refdata/ops/WorklistSearch.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/WaitCursor.h"

#include <QCoreApplication>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using Icon = platform::Prompter::Icon;
using Buttons = platform::Prompter::Buttons;

// A grid column's heading and width in twips; buildControls divides the width by 15 to get pixels.
struct GridColumn {
    const char* heading;
    int twips;
};
// One entry for each worklist column; the last is the hidden column, with no heading and no width.
const GridColumn kColumns[worklist::ColumnCount] = {
    {"Accession#", 2000},
    {"Patient ID", 2000},
    {"Patient Name", 5500},
    {"Gender", 800},
    {"Birthdate", 1800},
    {"Doctor Name", 2500},
    {"Modality", 800},
    {"Proc Code", 1000},
    {"Proc Desc", 2500},
    {"Date", 1500},
    {"Remarks", 2500},
    {"", 0},
};

QLineEdit* box(const char* name)
{
    return named(new QLineEdit, name);
}

}

frmWorklistQuery::frmWorklistQuery(AppContext& app) : QDialog(nullptr), m_app(app)
{
    setObjectName(QStringLiteral("frmWorklistQuery"));
    setWindowTitle(QStringLiteral("Worklist Query"));
    buildControls();

    PatientName->clear();
    PatientID->clear();
    // Today's date is written by datetext::text, the form that datetext::parse reads back in
    // RunMWL_Click.
    StudyDate->setText(datetext::text(QDate::currentDate()));
    Modality->setText(m_app.g.gAcquireModality);
    txtAccessionNumber->clear();
    txtBranchCode->setText(m_app.links().dicomOptions().branchCode);
    // The Verify frame stays hidden until a row is selected.
    fraVerify->hide();

    connect(RunMWL, &QPushButton::clicked, this, [this] { RunMWL_Click(); });
    connect(cmdSelect, &QPushButton::clicked, this, [this] { cmdSelect_Click(); });
    connect(Grid1, &QTableWidget::cellDoubleClicked, this, [this] { cmdSelect_Click(); });
    connect(cmdYes, &QPushButton::clicked, this, [this] { cmdYes_Click(); });
    connect(cmdNo, &QPushButton::clicked, this, [this] { cmdNo_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void frmWorklistQuery::buildControls()
{
    auto label = [](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text);
        l->setBuddy(buddy);
        return l;
    };

    PatientName = box("PatientName");
    PatientID = box("PatientID");
    StudyDate = box("StudyDate");
    Modality = box("Modality");
    txtAccessionNumber = box("txtAccessionNumber");
    txtBranchCode = box("txtBranchCode");
    RunMWL = named(new QPushButton(QStringLiteral("&Search")), "RunMWL");
    // As the default button, Search is clicked by Enter in the query boxes.
    RunMWL->setDefault(true);

    auto* fields = new QGridLayout;
    fields->addWidget(label(QStringLiteral("Patient &Name:"), PatientName), 0, 0);
    fields->addWidget(PatientName, 0, 1);
    fields->addWidget(label(QStringLiteral("Patient ID:"), PatientID), 1, 0);
    fields->addWidget(PatientID, 1, 1);
    fields->addWidget(label(QStringLiteral("StudyDate:"), StudyDate), 0, 2);
    fields->addWidget(StudyDate, 0, 3);
    fields->addWidget(label(QStringLiteral("Modality:"), Modality), 1, 2);
    fields->addWidget(Modality, 1, 3);
    fields->addWidget(label(QStringLiteral("&Accession #:"), txtAccessionNumber), 0, 4);
    fields->addWidget(txtAccessionNumber, 0, 5);
    fields->addWidget(label(QStringLiteral("Branch Code:"), txtBranchCode), 1, 4);
    fields->addWidget(txtBranchCode, 1, 5);
    fields->addWidget(new QLabel(QStringLiteral("*=wildcard")), 0, 6);
    fields->addWidget(RunMWL, 1, 6);

    Grid1 = named(new QTableWidget(0, worklist::ColumnCount), "Grid1");
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->verticalHeader()->hide();
    QStringList headings;
    for (int c = 0; c < worklist::ColumnCount; ++c) {
        headings << QString::fromLatin1(kColumns[c].heading);
        // For example, 2000 twips become a width of 133 pixels.
        Grid1->setColumnWidth(c, kColumns[c].twips / 15);
    }
    Grid1->setHorizontalHeaderLabels(headings);
    // The hidden column is filled and copied into m_chosen like the others, but it is not shown.
    Grid1->setColumnHidden(worklist::ColHidden, true);

    Text1 = box("Text1");
    Text1->setReadOnly(true);
    cmdSelect = named(new QPushButton(QStringLiteral("S&elect")), "cmdSelect");

    fraVerify = named(new QGroupBox(QStringLiteral("Verify")), "fraVerify");
    txtVPatID = box("txtVPatID");
    txtVPatLastName = box("txtVPatLastName");
    txtVPatFirstName = box("txtVPatFirstName");
    txtVPatMiddleName = box("txtVPatMiddleName");
    txtPatVBirthdate = box("txtPatVBirthdate");
    txtVPatSex = box("txtVPatSex");
    cmdYes = named(new QPushButton(QStringLiteral("&Yes")), "cmdYes");
    cmdNo = named(new QPushButton(QStringLiteral("&No")), "cmdNo");
    auto* verify = new QGridLayout(fraVerify);
    const std::pair<const char*, QLineEdit*> verifyBoxes[] = {
        {"Patient ID:", txtVPatID},
        {"Last Name:", txtVPatLastName},
        {"First Name:", txtVPatFirstName},
        {"Middle Name:", txtVPatMiddleName},
        {"BirthDate:", txtPatVBirthdate},
        {"Sex:", txtVPatSex},
    };
    // The six boxes go three to a row: at / 3 gives the row, (at % 3) * 2 the caption column, and
    // the box sits one column to the right. BirthDate (at 4) lands in row 1, with its caption in
    // column 2 and its box in column 3; Yes and No take column 6.
    int at = 0;
    for (const auto& [caption, b] : verifyBoxes) {
        verify->addWidget(label(QString::fromLatin1(caption), b), at / 3, (at % 3) * 2);
        verify->addWidget(b, at / 3, (at % 3) * 2 + 1);
        ++at;
    }
    verify->addWidget(cmdYes, 0, 6);
    verify->addWidget(cmdNo, 1, 6);

    auto* status = new QHBoxLayout;
    status->addWidget(Text1, 1);
    status->addWidget(cmdSelect);

    auto* query = new QWidget;
    auto* queryLayout = new QVBoxLayout(query);
    queryLayout->addLayout(fields);
    queryLayout->addWidget(Grid1, 1);
    queryLayout->addLayout(status);
    queryLayout->addWidget(fraVerify);

    tabWorklist = named(new QTabWidget, "tabWorklist");
    tabWorklist->addTab(query, QStringLiteral("Query"));
    tabWorklist->addTab(new QWidget, QStringLiteral("Settings"));

    cmdCancel = named(new QPushButton(QStringLiteral("Cancel")), "cmdCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabWorklist, 1);
    layout->addLayout(buttons);
    resize(1000, 600);
}

void frmWorklistQuery::reject()
{
    // The search lets events run between answers; the window stays until the search has ended.
    if (!m_searching)
        QDialog::reject();
}

void frmWorklistQuery::RunMWL_Click()
{
    // processEvents during a search can deliver a second click; it is ignored.
    if (m_searching)
        return;
    const QDate studyDate = datetext::parse(StudyDate->text());
    // An empty date box is let through; only text that does not parse as a date stops the search.
    if (!StudyDate->text().trimmed().isEmpty() && !studyDate.isValid()) {
        // Today's date is shown as an example of the form expected.
        m_app.prompter.message(QStringLiteral("The date \"%1\" is not a date: type it as %2.")
                                   .arg(StudyDate->text(), datetext::text(QDate::currentDate())),
            Icon::None, Buttons::Ok);
        return;
    }
    // Search, Yes and Cancel stay disabled until the search ends, whether it succeeds or fails.
    m_searching = true;
    RunMWL->setEnabled(false);
    cmdYes->setEnabled(false);
    cmdCancel->setEnabled(false);
    // Rows from an earlier search are cleared before the new one starts.
    Grid1->setRowCount(0);
    worklist::Found found;
    {
        const WaitCursor wait;
        // The cleared grid and the disabled buttons repaint before the query starts.
        QCoreApplication::processEvents();

        platform::WorklistQuery keys;
        keys.patientName = PatientName->text();
        keys.patientId = PatientID->text();
        keys.studyDate = studyDate;
        keys.modality = Modality->text();
        keys.accessionNumber = txtAccessionNumber->text();
        keys.branchCode = txtBranchCode->text();
        const platform::DicomNode node = worklist::node(m_app.links().dicomOptions());
        // The callback appends one row for each answer; cells.value(c) gives empty text for a cell
        // the answer lacks, and processEvents lets each row paint as it comes.
        found = worklist::search(node, keys, m_app.links().log(), [this](const QStringList& cells) {
            const int row = Grid1->rowCount();
            Grid1->insertRow(row);
            for (int c = 0; c < worklist::ColumnCount; ++c)
                Grid1->setItem(row, c, new QTableWidgetItem(cells.value(c)));
            QCoreApplication::processEvents();
        });
    }
    // The buttons are enabled again before an error is reported, so an error leaves the dialog
    // usable.
    m_searching = false;
    RunMWL->setEnabled(true);
    cmdYes->setEnabled(true);
    cmdCancel->setEnabled(true);
    // On an error, the rows already received stay in the grid and Text1 keeps its earlier text.
    if (!found.error.isEmpty()) {
        m_app.prompter.message(found.error, Icon::None, Buttons::Ok);
        return;
    }
    // "No results found" is cleared again once a search returns rows.
    Text1->setText(found.rows.isEmpty() ? QStringLiteral("No results found") : QString());
}

void frmWorklistQuery::cmdSelect_Click()
{
    const int row = Grid1->currentRow();
    if (row < 0)
        return;
    // m_chosen gets every column, the hidden one included, with empty text for any missing cell.
    m_chosen.clear();
    for (int c = 0; c < worklist::ColumnCount; ++c) {
        const QTableWidgetItem* cell = Grid1->item(row, c);
        m_chosen << (cell ? cell->text() : QString());
    }
    // The worklist patient name is split into last, first and middle parts for the boxes.
    const worklist::PersonName name = worklist::splitPatientName(m_chosen[worklist::ColPatientName]);
    txtVPatID->setText(m_chosen[worklist::ColPatientId]);
    txtVPatLastName->setText(name.last);
    txtVPatFirstName->setText(name.first);
    txtVPatMiddleName->setText(name.middle);
    txtVPatSex->setText(m_chosen[worklist::ColGender]);
    txtPatVBirthdate->setText(m_chosen[worklist::ColBirthdate]);
    fraVerify->show();
    // Focus goes to Yes, so Enter accepts the entry as shown.
    cmdYes->setFocus();
}

void frmWorklistQuery::cmdYes_Click()
{
    // Yes does nothing until a row has been selected.
    if (m_chosen.isEmpty())
        return;
    // The boxes may have been edited by the user, and the edited values are what accept receives.
    const worklist::VerifiedPatient patient {txtVPatID->text(), txtVPatLastName->text(), txtVPatFirstName->text(),
        txtVPatMiddleName->text(), txtPatVBirthdate->text(), txtVPatSex->text()};
    const worklist::Accepted accepted = worklist::accept(m_app.db(), m_chosen, patient, m_app.gUser.UserID);
    switch (accepted.outcome) {
    case worklist::Accepted::Outcome::Accepted:
        break;
    // A name that differs from the one on record is reported without the critical icon, and Verify
    // stays open.
    case worklist::Accepted::Outcome::DifferentName:
        m_app.prompter.message(accepted.message, Icon::None, Buttons::Ok);
        return;
    case worklist::Accepted::Outcome::Refused:
    // Refusals and failures keep the dialog open, with the message from accept.
    case worklist::Accepted::Outcome::Failed:
        m_app.prompter.message(accepted.message, Icon::Critical, Buttons::Ok);
        return;
    }
    // The frame is hidden and the pick set only when accept returns Accepted.
    fraVerify->hide();
    m_picked = verified();
    accept();
}

PickedWorklistStudy frmWorklistQuery::verified() const
{
    PickedWorklistStudy study;
    // Both the hospital number and the patient id take the verified id box.
    study.hospNum = txtVPatID->text();
    study.patientId = txtVPatID->text();
    study.lastName = txtVPatLastName->text();
    study.middleName = txtVPatMiddleName->text();
    study.firstName = txtVPatFirstName->text();
    study.sex = txtVPatSex->text();
    study.birthDate = txtPatVBirthdate->text();
    // The accession number, the exam id (from the procedure code) and the doctor id come from the
    // chosen row, not from the boxes.
    study.accessionNumber = m_chosen[worklist::ColAccession];
    study.examId = m_chosen[worklist::ColProcCode];
    // Only the id part of the split doctor name is kept.
    study.doctorId = worklist::splitDoctorName(m_chosen[worklist::ColDoctorName]).id;
    return study;
}

void frmWorklistQuery::cmdNo_Click()
{
    // m_chosen is kept; a later Select replaces it.
    fraVerify->hide();
}
