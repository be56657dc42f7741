/*
 * Builds and fills the read-only list grids of the reference pickers, and supplies their shared
 * buttons, Enter handling and frame layout. make sets a grid up once. fill empties it and
 * re-applies the column headings and widths before it writes the rows, so a grid can be refilled
 * any number of times. current and hasCurrentRow read back the row the user chose. hasCurrentRow
 * also rejects the placeholder row that fill leaves in a disabled grid when nothing was found.
 */
#include "refdata/RefGrid.h"

#include "ui/Named.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace refgrid {

namespace {

// Column widths come in twips and are turned into pixels here. For example, 1500 twips becomes
// 1500 / 15 = 100 pixels, and integer division drops any remainder.
constexpr int kTwipsPerPixel = 15;

// Swallows Return and Enter key presses on the watched control and runs the stored action instead;
// it is parented to the control it is installed on.
class EnterFilter : public QObject {
public:
    EnterFilter(QObject* parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) { }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_action();
                // Returning true stops the key here, so the control itself never receives Enter.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

// A width of 0 twips hides the column, while a width of 1 to 14 twips rounds to 0 pixels but
// leaves the column shown.
void format(QTableWidget* grid, const QVector<Column>& columns)
{
    grid->setColumnCount(columns.size());
    QStringList headings;
    for (const Column& c : columns)
        headings << c.heading;
    grid->setHorizontalHeaderLabels(headings);
    for (int c = 0; c < columns.size(); ++c) {
        grid->setColumnWidth(c, columns[c].twips / kTwipsPerPixel);
        grid->setColumnHidden(c, columns[c].twips == 0);
    }
}

}

QTableWidget* make(const char* name, const QVector<Column>& columns)
{
    auto* grid = named(new QTableWidget, name);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(false);
    format(grid, columns);
    return grid;
}

bool fill(QTableWidget* grid, const RefRows& rows, const QVector<Column>& columns)
{
    // Every old item is discarded before the columns are re-applied and the new rows are written.
    grid->clearContents();
    grid->setRowCount(0);
    format(grid, columns);
    // With no rows the grid keeps one empty row with no items and is disabled, so hasCurrentRow
    // reports false on both counts.
    if (rows.rows.isEmpty()) {
        grid->setRowCount(1);
        grid->setEnabled(false);
        return false;
    }
    grid->setEnabled(true);
    grid->setRowCount(rows.rows.size());
    // Cells beyond columns.size() are dropped, and a short row leaves its trailing cells without
    // items.
    for (int r = 0; r < rows.rows.size(); ++r)
        for (int c = 0; c < rows.rows[r].size() && c < columns.size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows.rows[r][c]));
    // Starts the cursor on the first visible column but stops at the last column even if it is
    // hidden. With column 0 hidden, as in the coded-text list, the current cell becomes (0, 1).
    int firstShown = 0;
    while (firstShown < columns.size() - 1 && grid->isColumnHidden(firstShown))
        ++firstShown;
    grid->setCurrentCell(0, firstShown);
    return true;
}

QString current(const QTableWidget* grid, int column)
{
    // When no row is current, currentRow is -1 and the item is null, so an empty string is
    // returned.
    const QTableWidgetItem* item = grid->item(grid->currentRow(), column);
    return item ? item->text() : QString();
}

bool hasCurrentRow(const QTableWidget* grid)
{
    // Column 0's item exists for each filled row that has at least one cell, but not for the empty
    // placeholder row.
    return grid->isEnabled() && grid->currentRow() >= 0 && grid->item(grid->currentRow(), 0);
}

void onEnter(QWidget* control, std::function<void()> action)
{
    control->installEventFilter(new EnterFilter(control, std::move(action)));
}

QPushButton* button(const QString& caption, const char* name)
{
    auto* b = named(new QPushButton(caption), name);
    b->setAutoDefault(false);
    return b;
}

// The new layout is installed on frame, and the search box and the grid take the spare width and
// height.
QVBoxLayout* listFrame(QWidget* frame, QWidget* searchLabel, QWidget* searchBox, QWidget* searchButton,
    QTableWidget* grid, const QList<QPushButton*>& buttons)
{
    auto* searchLine = new QHBoxLayout;
    searchLine->addWidget(searchLabel);
    searchLine->addWidget(searchBox, 1);
    searchLine->addWidget(searchButton);
    auto* buttonColumn = new QVBoxLayout;
    for (QPushButton* b : buttons)
        buttonColumn->addWidget(b);
    buttonColumn->addStretch();
    auto* list = new QHBoxLayout;
    list->addWidget(grid, 1);
    list->addLayout(buttonColumn);
    auto* layout = new QVBoxLayout(frame);
    layout->addLayout(searchLine);
    layout->addLayout(list);
    return layout;
}

}
