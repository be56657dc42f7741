#pragma once

#include "refdata/ops/RefRows.h"

#include <QStringList>
#include <QVector>

#include <functional>

class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QWidget;

// The list grid and buttons of the reference pickers and the coded interpretation library.
namespace refgrid {

struct Column {
    QString heading;
    int twips; // 0 hides the column
};

// A read-only grid of whole rows, one chosen at a time.
QTableWidget* make(const char* name, const QVector<Column>& columns);

// Shows the rows, the first one current; without rows one empty row in a disabled grid. True when there are rows.
bool fill(QTableWidget* grid, const RefRows& rows, const QVector<Column>& columns);

// The text of a cell of the current row; "" when there is none.
QString current(const QTableWidget* grid, int column);
// True when the grid is enabled and one of its rows is current.
bool hasCurrentRow(const QTableWidget* grid);

// Enter (either key) in the control runs the action instead of reaching the control.
void onEnter(QWidget* control, std::function<void()> action);

// A button that Enter in another control never presses.
QPushButton* button(const QString& caption, const char* name);

// The list frame's layout: the search line (label, box, button) above the grid, the grid's buttons beside it.
QVBoxLayout* listFrame(QWidget* frame, QWidget* searchLabel, QWidget* searchBox, QWidget* searchButton,
    QTableWidget* grid, const QList<QPushButton*>& buttons);

}
