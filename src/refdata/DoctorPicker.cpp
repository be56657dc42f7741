/*
 * Builds the shared doctor picker and runs its search and choice through the subclass's search and
 * escCloses. setRequest begins each use: it drops the last choice, empties the search box and
 * lists with empty text. A choice stores the current row's Code and Full Name in m_picked for
 * picked() to return; cancelling clears it. Esc closes only when escCloses allows it for the
 * focused widget, and Down in the search box moves to the list.
 */
#include "refdata/DoctorPicker.h"

#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/UpperCaseKeys.h"
#include "ui/WaitCursor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Full Name is column 0 and Code column 1; btnSelect_Click reads the cells by those positions.
const QVector<refgrid::Column> kColumns = {{QStringLiteral("Full Name"), 5100}, {QStringLiteral("Code"), 1200}};

}

DoctorPicker::DoctorPicker(AppContext& app, const char* name, const QString& title, const char* gridName,
    const QString& frameTitle, const QString& searchLabel)
    : m_app(app)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(title);

    fraList = named(new QGroupBox(frameTitle), "fraList");
    lblSearch = named(new QLabel(searchLabel), "lblSearch");
    txtSearch = named(new QLineEdit, "txtSearch");
    lblSearch->setBuddy(txtSearch);
    installUpperCaseKeys(txtSearch);
    // Lets eventFilter catch Down in the search box.
    txtSearch->installEventFilter(this);
    // Enter lists without moving the focus; the Search button also sends the focus to the list.
    refgrid::onEnter(txtSearch, [this] { runQuery(); });
    btnSearch = refgrid::button(QStringLiteral("&Search"), "btnSearch");
    btnSelect = refgrid::button(QStringLiteral("Select"), "btnSelect");
    btnSelect->setEnabled(false);
    btnClose = refgrid::button(QStringLiteral("&Close"), "btnClose");
    grid = refgrid::make(gridName, kColumns);
    grid->setMinimumSize(440, 260);
    refgrid::onEnter(grid, [this] { btnSelect_Click(); });

    // Kept so a subclass can add its own controls below the search line.
    m_frameLayout = refgrid::listFrame(fraList, lblSearch, txtSearch, btnSearch, grid, {btnSelect, btnClose});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraList);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(txtSearch, btnSearch);
    setTabOrder(btnSearch, grid);
    setTabOrder(grid, btnSelect);
    setTabOrder(btnSelect, btnClose);

    connect(btnSearch, &QPushButton::clicked, this, [this] {
        runQuery();
        if (grid->isEnabled())
            grid->setFocus();
    });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelect_Click(); });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { btnSelect_Click(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
}

// Every request starts the same way; its content is not read.
void DoctorPicker::setRequest(const PickedDoctor::Request&)
{
    m_picked.reset();
    txtSearch->clear();
    runQuery();
}

void DoctorPicker::runQuery()
{
    const WaitCursor wait;
    const RefRows found = search(txtSearch->text().trimmed());
    if (!found.error.isEmpty())
        m_app.prompter.message(found.error, platform::Prompter::Icon::Critical);
    // Select is enabled only when fill reports rows.
    btnSelect->setEnabled(refgrid::fill(grid, found, kColumns));
}

void DoctorPicker::btnSelect_Click()
{
    if (!refgrid::hasCurrentRow(grid))
        return;
    // Takes the Code cell, then the Full Name cell.
    m_picked = PickedDoctor {refgrid::current(grid, 1), refgrid::current(grid, 0)};
    accept();
}

void DoctorPicker::reject()
{
    m_picked.reset();
    QDialog::reject();
}

void DoctorPicker::keyPressEvent(QKeyEvent* event)
{
    // Accepting the event keeps QDialog from treating Esc as a cancel.
    if (event->key() == Qt::Key_Escape && !escCloses(focusWidget())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool DoctorPicker::eventFilter(QObject* watched, QEvent* event)
{
    // Down in the search box goes to the list.
    if (event->type() == QEvent::KeyPress && watched == txtSearch
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
        if (grid->isEnabled())
            grid->setFocus();
        // Consumed even when the list is disabled, so Down never reaches the search box.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
