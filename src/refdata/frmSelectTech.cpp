#include "refdata/frmSelectTech.h"

#include "platform/Prompter.h"
#include "refdata/RefGrid.h"
#include "refdata/ops/Technologists.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/UpperCaseKeys.h"
#include "ui/WaitCursor.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QVector<refgrid::Column> kColumns = {{QStringLiteral("User ID"), 1200}, {QStringLiteral("Last Name"), 1700},
    {QStringLiteral("First Name"), 1700}, {QStringLiteral("Middle Name"), 1700}};

QLineEdit* box(const char* name, int limit)
{
    auto* b = named(new QLineEdit, name);
    b->setMaxLength(limit);
    return b;
}

}

frmSelectTech::frmSelectTech(AppContext& app) : m_app(app)
{
    setObjectName(QStringLiteral("frmSelectTech"));
    setWindowTitle(QStringLiteral(" Technologist "));

    fraList = named(new QGroupBox(QStringLiteral(" List of Technologists ")), "fraList");
    auto* lblSearch = named(new QLabel(QStringLiteral("Last Name:")), "lblSearch");
    txtSearch = named(new QLineEdit, "txtSearch");
    installUpperCaseKeys(txtSearch);
    refgrid::onEnter(txtSearch, [this] { fgridUser_refresh(); });
    btnSearch = refgrid::button(QStringLiteral("&Search"), "btnSearch");
    btnSelect = refgrid::button(QStringLiteral("Select"), "btnSelect");
    btnClose = refgrid::button(QStringLiteral("&Close"), "btnClose");
    fgridUser = refgrid::make("fgridUser", kColumns);
    fgridUser->setMinimumSize(430, 240);
    refgrid::onEnter(fgridUser, [this] { btnSelect_Click(); });

    txtExamIDAdd = box("txtExamIDAdd", technologists::kIdLength);
    lblExamID = named(new QLabel(QStringLiteral("UserID")), "lblExamID");
    txtExamNameLast = box("txtExamNameLast", technologists::kNameLength);
    txtExamNameFirst = box("txtExamNameFirst", technologists::kNameLength);
    txtExamNameMiddle = box("txtExamNameMiddle", technologists::kNameLength);
    cmdAdd = refgrid::button(QStringLiteral("&Add"), "cmdAdd");
    cmdUpdate = refgrid::button(QStringLiteral("&Update"), "cmdUpdate");

    refgrid::listFrame(fraList, lblSearch, txtSearch, btnSearch, fgridUser, {btnSelect, btnClose});

    auto* idLine = new QHBoxLayout;
    idLine->addWidget(txtExamIDAdd);
    idLine->addWidget(lblExamID, 1);
    auto* edit = new QFormLayout;
    edit->addRow(QStringLiteral("ID:"), idLine);
    edit->addRow(QStringLiteral("Last Name:"), txtExamNameLast);
    edit->addRow(QStringLiteral("First Name:"), txtExamNameFirst);
    edit->addRow(QStringLiteral("Middle Name:"), txtExamNameMiddle);
    auto* editButtons = new QVBoxLayout;
    editButtons->addWidget(cmdAdd);
    editButtons->addWidget(cmdUpdate);
    editButtons->addStretch();
    auto* below = new QHBoxLayout;
    below->addLayout(edit, 1);
    below->addLayout(editButtons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraList);
    layout->addLayout(below);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    QWidget* order[] = {txtSearch, btnSearch, fgridUser, btnSelect, btnClose, txtExamIDAdd, txtExamNameLast,
        txtExamNameFirst, txtExamNameMiddle, cmdAdd, cmdUpdate};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(btnSearch, &QPushButton::clicked, this, [this] { fgridUser_refresh(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelect_Click(); });
    connect(fgridUser, &QTableWidget::cellDoubleClicked, this, [this] { btnSelect_Click(); });
    connect(fgridUser, &QTableWidget::cellClicked, this, [this] { fgridUser_Click(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { cmdUpdate_Click(); });
}

void frmSelectTech::setRequest(const PickedTechnologist::Request&)
{
    m_picked.reset();
    fgridUser_refresh();
    txtSearch->setFocus();
}

void frmSelectTech::fgridUser_refresh()
{
    const WaitCursor wait;
    const RefRows found = technologists::list(m_app.db(), txtSearch->text().trimmed());
    if (!found.error.isEmpty())
        showFailure(found.error);
    btnSelect->setEnabled(refgrid::fill(fgridUser, found, kColumns));
}

void frmSelectTech::btnSelect_Click()
{
    if (!refgrid::hasCurrentRow(fgridUser))
        return;
    m_picked = PickedTechnologist {refgrid::current(fgridUser, 0), refgrid::current(fgridUser, 1),
        refgrid::current(fgridUser, 2), refgrid::current(fgridUser, 3)};
    accept();
}

void frmSelectTech::fgridUser_Click()
{
    if (!refgrid::hasCurrentRow(fgridUser))
        return;
    lblExamID->setText(refgrid::current(fgridUser, 0));
    txtExamIDAdd->setText(refgrid::current(fgridUser, 0));
    txtExamNameLast->setText(refgrid::current(fgridUser, 1));
    txtExamNameFirst->setText(refgrid::current(fgridUser, 2));
    txtExamNameMiddle->setText(refgrid::current(fgridUser, 3));
}

void frmSelectTech::cmdAdd_Click()
{
    const QString error = technologists::add(m_app.db(),
        {txtExamIDAdd->text(), txtExamNameLast->text(), txtExamNameFirst->text(), txtExamNameMiddle->text()});
    if (!error.isEmpty())
        return showFailure(error);
    fgridUser_refresh();
}

void frmSelectTech::cmdUpdate_Click()
{
    const QString error = technologists::rename(m_app.db(),
        {txtExamIDAdd->text(), txtExamNameLast->text(), txtExamNameFirst->text(), txtExamNameMiddle->text()});
    if (!error.isEmpty())
        return showFailure(error);
    fgridUser_refresh();
}

void frmSelectTech::showFailure(const QString& error)
{
    m_app.prompter.message(error, platform::Prompter::Icon::Critical);
}

void frmSelectTech::reject()
{
    m_picked.reset();
    QDialog::reject();
}
