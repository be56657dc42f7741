/*
 * A dialog that offers frmAcquire's driver entries and the resolutions without PAL. Select asks
 * frmAcquire to connect the chosen driver index at the size the chosen resolution requests. On
 * success it updates that window's controls and properties display; on failure it shows
 * connectError. The dialog closes in every case, so another attempt means opening it again.
 */
#include "capture/frmSelectDriver.h"

#include "capture/frmAcquire.h"
#include "capture/ops/AcquireChoices.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/WaitCursor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

frmSelectDriver::frmSelectDriver(AppContext& app) : m_app(app)
{
    setObjectName("frmSelectDriver");
    setWindowTitle("Select Video Capture Device");
    cmbDevices = named(new QComboBox, "cmbDevices");
    cmbResolution = named(new QComboBox, "cmbResolution");
    cmdSelect = named(new QPushButton("&Select"), "cmdSelect");
    cmdCancel = named(new QPushButton("&Cancel"), "cmdCancel");
    cmdSelect->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow("Available Drivers:", cmbDevices);
    form->addRow("Requested Resolution:", cmbResolution);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSelect);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(cmdSelect, &QPushButton::clicked, this, &frmSelectDriver::cmdSelect_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Entries are added in order from index 0, so a combo index is the driver index passed to
    // connectVideo.
    const QStringList drivers = m_app.windows.get<frmAcquire>()->driverEntries();
    if (!drivers.isEmpty()) {
        cmbDevices->addItems(drivers);
        cmbDevices->setCurrentIndex(0);
    } else {
        cmbDevices->addItem("There are no drivers installed!");
        cmbDevices->setEnabled(false);
        cmdSelect->setEnabled(false);
    }
    // resolutions(false) leaves out "720x576". Entry 0, "Default", requests 0 by 0, the device's
    // own size.
    cmbResolution->addItems(acquireLists::resolutions(false));
    cmbResolution->setCurrentIndex(0);
}

void frmSelectDriver::cmdSelect_Click()
{
    auto* acquire = m_app.windows.get<frmAcquire>();
    // cmdSelect_Click is public, so it can run while Select is disabled; with no drivers it then
    // only closes the dialog.
    if (cmdSelect->isEnabled()) {
        // The wait cursor lasts for the connection attempt and the control updates, ending with
        // this block.
        const WaitCursor wait;
        if (acquire->connectVideo(cmbDevices->currentIndex(), requestedSize(cmbResolution->currentText()))) {
            // Controls and properties are refreshed only after a successful connection.
            acquire->ControlsEnabled();
            acquire->UpdatePropertiesDisplay();
        } else {
            m_app.prompter.message(
                QStringLiteral("An error occured attempting to connect to the specified device driver!\n\n")
                    + acquire->connectError(),
                platform::Prompter::Icon::Critical, platform::Prompter::Buttons::Ok, QStringLiteral("Error:"));
        }
    }
    // Closes after a failure too, once the error has been shown.
    close();
}
