#include "refdata/frmExams.h"

#include "platform/Prompter.h"
#include "refdata/RefGrid.h"
#include "refdata/ops/ExamCatalogue.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/UpperCaseKeys.h"
#include "ui/WaitCursor.h"
#include "ui/modGeneral.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QVector<refgrid::Column> kColumns = {
    {QStringLiteral("Exam ID"), 1000}, {QStringLiteral("Exam Name"), 4000}, {QStringLiteral("Mod."), 500}};

}

frmExams::frmExams(AppContext& app) : m_app(app)
{
    setObjectName(QStringLiteral("frmExams"));
    setWindowTitle(QStringLiteral(" Exams"));

    fraList = named(new QGroupBox(QStringLiteral(" List of Exam ")), "fraList");
    auto* lblSearch = named(new QLabel(QStringLiteral("&Exam Name:")), "lblSearch");
    txtSearch = named(new QLineEdit, "txtSearch");
    lblSearch->setBuddy(txtSearch);
    installUpperCaseKeys(txtSearch);
    refgrid::onEnter(txtSearch, [this] { fgridExam_refresh(); });
    btnSearch = refgrid::button(QStringLiteral("&Search"), "btnSearch");
    btnSelect = refgrid::button(QStringLiteral("S&elect"), "btnSelect");
    btnSelect->setEnabled(false);
    btnClose = refgrid::button(QStringLiteral("&Close"), "btnClose");
    cmdDel = refgrid::button(QStringLiteral("Delete"), "cmdDel");
    fgridExam = refgrid::make("fgridExam", kColumns);
    fgridExam->setMinimumSize(400, 260);
    refgrid::onEnter(fgridExam, [this] { btnSelect_Click(); });

    txtExamIDAdd = named(new QLineEdit, "txtExamIDAdd");
    txtExamIDAdd->setMaxLength(examcatalogue::kIdLength);
    lblExamID = named(new QLabel(QStringLiteral("ExamID")), "lblExamID");
    txtExamNameAdd = named(new QLineEdit, "txtExamNameAdd");
    txtExamNameAdd->setMaxLength(examcatalogue::kNameLength);
    cmdAdd = refgrid::button(QStringLiteral("&Add"), "cmdAdd");
    cmdUpdate = refgrid::button(QStringLiteral("&Update"), "cmdUpdate");

    refgrid::listFrame(fraList, lblSearch, txtSearch, btnSearch, fgridExam, {btnSelect, btnClose, cmdDel});

    auto* idLine = new QHBoxLayout;
    idLine->addWidget(txtExamIDAdd);
    idLine->addWidget(lblExamID, 1);
    auto* edit = new QFormLayout;
    edit->addRow(QStringLiteral("Exam ID:"), idLine);
    edit->addRow(QStringLiteral("Exam Name:"), txtExamNameAdd);
    auto* editButtons = new QVBoxLayout;
    editButtons->addWidget(cmdAdd);
    editButtons->addWidget(cmdUpdate);
    auto* below = new QHBoxLayout;
    below->addLayout(edit, 1);
    below->addLayout(editButtons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraList);
    layout->addLayout(below);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    QWidget* order[] = {
        txtSearch, btnSearch, fgridExam, btnSelect, btnClose, cmdDel, txtExamIDAdd, txtExamNameAdd, cmdAdd, cmdUpdate};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnSearch, &QPushButton::clicked, this, [this] { fgridExam_refresh(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelect_Click(); });
    connect(fgridExam, &QTableWidget::cellDoubleClicked, this, [this] { btnSelect_Click(); });
    connect(fgridExam, &QTableWidget::cellClicked, this, [this] { fgridExam_Click(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(cmdDel, &QPushButton::clicked, this, [this] { cmdDel_Click(); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { cmdUpdate_Click(); });

    modGeneral::RestoreWindowPlacement(m_app, *this);
}

void frmExams::setRequest(const PickedExam::Request& request)
{
    m_picked.reset();
    Modality = request.modality;
    fgridExam_refresh();
    txtSearch->setFocus();
}

void frmExams::fgridExam_refresh()
{
    const WaitCursor wait;
    const RefRows found = examcatalogue::list(m_app.db(), Modality, txtSearch->text().trimmed());
    if (!found.error.isEmpty())
        m_app.prompter.message(found.error, platform::Prompter::Icon::Critical);
    const bool rows = refgrid::fill(fgridExam, found, kColumns);
    btnSelect->setEnabled(rows);
    if (rows && isVisible())
        fgridExam->setFocus();
}

void frmExams::btnSelect_Click()
{
    if (!refgrid::hasCurrentRow(fgridExam))
        return;
    m_picked = PickedExam {refgrid::current(fgridExam, 0), refgrid::current(fgridExam, 1)};
    accept();
}

void frmExams::fgridExam_Click()
{
    if (!refgrid::hasCurrentRow(fgridExam))
        return;
    lblExamID->setText(refgrid::current(fgridExam, 0));
    txtExamIDAdd->setText(refgrid::current(fgridExam, 0));
    txtExamNameAdd->setText(refgrid::current(fgridExam, 1));
}

void frmExams::cmdAdd_Click()
{
    afterWrite(examcatalogue::add(m_app.db(), Modality, txtExamIDAdd->text(), txtExamNameAdd->text()));
}

void frmExams::cmdUpdate_Click()
{
    afterWrite(examcatalogue::rename(m_app.db(), Modality, txtExamIDAdd->text(), txtExamNameAdd->text()));
}

void frmExams::cmdDel_Click()
{
    if (!refgrid::hasCurrentRow(fgridExam))
        return;
    afterWrite(examcatalogue::remove(m_app.db(), Modality, refgrid::current(fgridExam, 0)));
}

void frmExams::afterWrite(const QString& error)
{
    if (!error.isEmpty()) {
        m_app.prompter.message(error, platform::Prompter::Icon::Critical);
        return;
    }
    fgridExam_refresh();
}

void frmExams::reject()
{
    m_picked.reset();
    QDialog::reject();
}

void frmExams::done(int result)
{
    modGeneral::SaveWindowPlacement(m_app, *this);
    QDialog::done(result);
}
