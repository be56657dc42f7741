/*
 * Builds the shared catalogue picker and drives its search, choice and row editing through the
 * subclass's list, addRow, updateRow, choose and forget. The constructor makes and wires the
 * widgets but lays nothing out; arrange builds the layout and tab order from the subclass's own
 * buttons and row boxes. Search and Enter in the search box run refresh, which fills the grid from
 * list; a click on a row copies its cells into the row boxes; Add and Update write, then list
 * again through afterWrite. Select chooses and accepts, while every cancel forgets.
 */
#include "refdata/CataloguePicker.h"

#include "platform/Prompter.h"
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

CataloguePicker::CataloguePicker(AppContext& app, const Look& look)
    : m_app(app), m_columns(look.columns), m_afterSearch(look.afterSearch)
{
    setObjectName(QString::fromLatin1(look.name));
    setWindowTitle(look.title);

    fraList = named(new QGroupBox(look.listTitle), "fraList");
    lblSearch = named(new QLabel(look.searchLabel), "lblSearch");
    txtSearch = named(new QLineEdit, "txtSearch");
    lblSearch->setBuddy(txtSearch);
    installUpperCaseKeys(txtSearch);
    refgrid::onEnter(txtSearch, [this] { refresh(); });
    btnSearch = refgrid::button(QStringLiteral("&Search"), "btnSearch");
    btnSelect = refgrid::button(look.selectCaption, "btnSelect");
    // Stays disabled until a refresh finds rows.
    btnSelect->setEnabled(false);
    btnClose = refgrid::button(QStringLiteral("&Close"), "btnClose");
    grid = refgrid::make(look.gridName, m_columns);
    grid->setMinimumSize(look.gridSize);
    refgrid::onEnter(grid, [this] { btnSelect_Click(); });

    txtExamIDAdd = named(new QLineEdit, "txtExamIDAdd");
    txtExamIDAdd->setMaxLength(look.idLength);
    lblExamID = named(new QLabel(look.idName), "lblExamID");
    cmdAdd = refgrid::button(QStringLiteral("&Add"), "cmdAdd");
    cmdUpdate = refgrid::button(QStringLiteral("&Update"), "cmdUpdate");

    connect(btnSearch, &QPushButton::clicked, this, [this] { refresh(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelect_Click(); });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { btnSelect_Click(); });
    connect(grid, &QTableWidget::cellClicked, this, [this] { grid_Click(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    // addRow and updateRow return "" when written, so afterWrite lists again only after a success.
    connect(cmdAdd, &QPushButton::clicked, this, [this] { afterWrite(addRow()); });
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { afterWrite(updateRow()); });
}

void CataloguePicker::arrange(
    const QList<QPushButton*>& ownListButtons, const QList<QPair<QString, QLineEdit*>>& rowBoxes)
{
    // Select and Close come first, then the picker's own list buttons.
    refgrid::listFrame(fraList, lblSearch, txtSearch, btnSearch, grid, QList<QPushButton*> {btnSelect, btnClose} + ownListButtons);

    auto* idLine = new QHBoxLayout;
    idLine->addWidget(txtExamIDAdd);
    idLine->addWidget(lblExamID, 1);
    auto* edit = new QFormLayout;
    // The boxes keep the order given, and grid_Click fills the box at position n from grid column
    // n: with boxes {ID, name}, the ID box gets column 0 and the name box column 1.
    for (const auto& [caption, box] : rowBoxes) {
        m_rowBoxes << box;
        // The ID box shares its form row with lblExamID beside it.
        if (box == txtExamIDAdd)
            edit->addRow(caption, idLine);
        else
            edit->addRow(caption, box);
    }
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
    // The window takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    QList<QWidget*> order {txtSearch, btnSearch, grid, btnSelect, btnClose};
    for (QPushButton* b : ownListButtons)
        order << b;
    for (QLineEdit* box : m_rowBoxes)
        order << box;
    order << cmdAdd << cmdUpdate;
    // Chains each widget to the next: search line, list, list buttons, row boxes in their given
    // order, then Add and Update.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void CataloguePicker::start()
{
    // Forgets first, so a choice from an earlier showing never survives into this one.
    forget();
    refresh();
    txtSearch->setFocus();
}

void CataloguePicker::refresh()
{
    const WaitCursor wait;
    const RefRows found = list(txtSearch->text().trimmed());
    // The failure is shown, but the grid is still filled from what found holds, and fill decides
    // whether Select is enabled.
    if (!found.error.isEmpty())
        m_app.prompter.message(found.error, platform::Prompter::Icon::Critical);
    const bool rows = refgrid::fill(grid, found, m_columns);
    btnSelect->setEnabled(rows);
    // While hidden, as when start runs before the showing, the focus is left alone; start then
    // puts it in the search box anyway.
    if (rows && isVisible() && m_afterSearch == AfterSearch::ListTakesKeyboard)
        grid->setFocus();
}

void CataloguePicker::afterWrite(const QString& error)
{
    // On failure nothing is listed again, so the boxes keep what was typed for a retry.
    if (!error.isEmpty()) {
        m_app.prompter.message(error, platform::Prompter::Icon::Critical);
        return;
    }
    refresh();
}

void CataloguePicker::btnSelect_Click()
{
    // With no current row, Enter or a double-click does nothing and the window stays open.
    if (!refgrid::hasCurrentRow(grid))
        return;
    // The choice is taken before accept, while the grid's current row is still the one chosen.
    choose();
    accept();
}

void CataloguePicker::grid_Click()
{
    if (!refgrid::hasCurrentRow(grid))
        return;
    lblExamID->setText(refgrid::current(grid, 0));
    for (int column = 0; column < m_rowBoxes.size(); ++column)
        m_rowBoxes[column]->setText(refgrid::current(grid, column));
}

void CataloguePicker::reject()
{
    // The choice is forgotten before the dialog closes, so a cancelled showing leaves none.
    forget();
    QDialog::reject();
}
