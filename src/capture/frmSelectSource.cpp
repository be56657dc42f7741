/*
 * A top-level window that lists capture device names from the AppContext and refills the list each
 * time it becomes the active window. OK stores the selected name in the settings, records Oked and
 * CameraName, passes the name to links().setCaptureSource and hides. Cancel and the window's close
 * box set Oked to false and hide. Because the window is only hidden, callers can read Oked and
 * CameraName after it disappears.
 */
#include "capture/frmSelectSource.h"

#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "ui/AppContext.h"
#include "ui/Named.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmSelectSource::frmSelectSource(AppContext& app) : QWidget(nullptr, Qt::Window), m_app(app)
{
    setObjectName("frmSelectSource");
    setWindowTitle("Select Source");
    resize(360, 260);

    lstFilters = named(new QListWidget(this), "lstFilters");
    // Single selection means selectedItems holds at most one entry, the one OK stores.
    lstFilters->setSelectionMode(QAbstractItemView::SingleSelection);
    cmdOk = named(new QPushButton("Ok", this), "cmdOk");
    // OK is disabled until an entry is selected; the itemSelectionChanged handler keeps it in step
    // with the selection.
    cmdOk->setEnabled(false);
    cmdCancel = named(new QPushButton("Cancel", this), "cmdCancel");
    // A window, not a dialog: Enter presses the button that has the focus only when told to.
    cmdOk->setAutoDefault(true);
    cmdCancel->setAutoDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstFilters, 1);
    layout->addLayout(buttons);

    connect(lstFilters, &QListWidget::itemSelectionChanged, this,
            [this] { cmdOk->setEnabled(!lstFilters->selectedItems().isEmpty()); });
    // A double click, or Enter on the chosen entry.
    connect(lstFilters, &QListWidget::activated, this, [this] { cmdOk_Click(); });
    // The button and the list's activated signal share the same handler.
    connect(cmdOk, &QPushButton::clicked, this, &frmSelectSource::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSelectSource::cmdCancel_Click);
}

void frmSelectSource::Form_Activate()
{
    // Clearing drops the selection, and itemSelectionChanged then disables OK until a new choice
    // is made.
    lstFilters->clear();
    lstFilters->addItems(m_app.captureDeviceNames());
    // Only a single device is preselected; with several, or none, the user must choose.
    if (lstFilters->count() == 1) {
        lstFilters->setCurrentRow(0);
        cmdOk->setFocus();
    }
}

void frmSelectSource::changeEvent(QEvent* event)
{
    // ActivationChange also arrives when the window loses focus; isActiveWindow() limits the
    // refill to gaining it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    QWidget::changeEvent(event);
}

void frmSelectSource::cmdOk_Click()
{
    const QList<QListWidgetItem*> selected = lstFilters->selectedItems();
    // Without a selection nothing is stored and the window stays open.
    if (selected.isEmpty())
        return;
    // The settings are written first; if that fails, Oked and CameraName keep their earlier values
    // and the window stays open.
    if (const QString error = m_app.settings.save("RADOVURURI", "ACQUIRE", "Source", selected.first()->text());
        !error.isEmpty()) {
        m_app.prompter.message(error, platform::Prompter::Icon::Critical);
        return;
    }
    Oked = true;
    CameraName = selected.first()->text();
    // The main window learns the source only after it has been stored.
    m_app.links().setCaptureSource(CameraName);
    hide();
}

void frmSelectSource::cmdCancel_Click()
{
    Oked = false;
    hide();
}

void frmSelectSource::closeEvent(QCloseEvent* event)
{
    // The control box hides like Cancel; the program's end deletes the window without a close.
    event->ignore();
    // Sets Oked to false and hides, exactly as the Cancel button does.
    cmdCancel_Click();
}
