#pragma once

#include "refdata/RefGrid.h"

#include <QDialog>
#include <QList>
#include <QPair>

class AppContext;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// What the exam and technologist pickers share: a search over one of the station's catalogues with Select,
// double-click or Enter on the list to choose a row, and below the list the boxes of a row, filled by a click on
// it, to add or update a row in place. Select is enabled only while the list has rows.
class CataloguePicker : public QDialog {
    Q_OBJECT
public:
    QGroupBox* fraList;
    QLabel* lblSearch;
    QLineEdit* txtSearch;
    QPushButton* btnSearch;
    QPushButton* btnSelect;
    QPushButton* btnClose;
    QTableWidget* grid;
    QLineEdit* txtExamIDAdd;
    QLabel* lblExamID;
    QPushButton* cmdAdd;
    QPushButton* cmdUpdate;

public slots:
    // The window's close box, Esc and "&Close" cancel the choice.
    void reject() override;

protected:
    // Where the keyboard goes after a search: to the list when it found rows, or nowhere new.
    enum class AfterSearch { ListTakesKeyboard, FocusStays };
    struct Look {
        const char* name;
        QString title;
        QString listTitle;
        QString searchLabel;
        QString selectCaption;
        const char* gridName;
        QVector<refgrid::Column> columns;
        QSize gridSize;
        // The label beside the ID box, which shows the ID of the row last clicked.
        QString idName;
        int idLength;
        AfterSearch afterSearch;
    };
    CataloguePicker(AppContext& app, const Look& look);

    // Lays the window out: the list with its buttons and the picker's own after them; below it the boxes of a row
    // by their captions, the ID box first and then one box for each following column, beside Add and Update.
    void arrange(const QList<QPushButton*>& ownListButtons, const QList<QPair<QString, QLineEdit*>>& rowBoxes);

    // The start of a showing: no choice yet, the list afresh, the keyboard in the search box.
    void start();
    void refresh();
    // Shows the failure, or lists again after a change.
    void afterWrite(const QString& error);

    // The rows whose search column begins with the trimmed search text.
    virtual RefRows list(const QString& search) = 0;
    // Writes the row in the boxes as a new one, or over the row of its ID; the failure, "" when written.
    virtual QString addRow() = 0;
    virtual QString updateRow() = 0;
    // Takes the grid's current row as the choice; forgets the choice.
    virtual void choose() = 0;
    virtual void forget() = 0;

    AppContext& m_app;

private:
    void btnSelect_Click();
    void grid_Click();

    QVector<refgrid::Column> m_columns;
    AfterSearch m_afterSearch;
    QList<QLineEdit*> m_rowBoxes;
};
