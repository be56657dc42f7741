/*
 * Lets the user pick one of kPresetSlots preset slots and then, depending on Mode, saves the
 * frmAcquire window's format into that slot or loads the slot into it. Mode is read only when
 * Select is pressed, so it must be set before the dialog is used. Success accepts the dialog.
 * Failure shows an error and leaves the dialog open for another choice.
 */
#include "capture/frmPresets.h"

#include "capture/frmAcquire.h"
#include "capture/ops/AcquireChoices.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/Named.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The title bar's icon and its three buttons, with room to spare.
constexpr int kTitleBarButtonsWidth = 200;

}

frmPresets::frmPresets(AppContext& app) : m_app(app)
{
    setObjectName("frmPresets");
    setWindowTitle("Preset Formats");
    cmbPresets = named(new QComboBox, "cmbPresets");
    // Entries run from 0 to kPresetSlots - 1, so the combo index is the slot number passed to
    // frmAcquire.
    for (int slot = 0; slot < kPresetSlots; ++slot)
        cmbPresets->addItem(QStringLiteral("Preset Format %1").arg(slot));
    cmbPresets->setCurrentIndex(0);
    lblFormat = named(new QLabel, "lblFormat");
    cmdOK = named(new QPushButton("&Select"), "cmdOK");
    cmdCancel = named(new QPushButton("&Cancel"), "cmdCancel");
    cmdOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFormat);
    layout->addWidget(cmbPresets);
    layout->addLayout(buttons);
    // Wide enough for the window manager to show the whole title beside its buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + kTitleBarButtonsWidth);
    connect(cmdOK, &QPushButton::clicked, this, &frmPresets::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmPresets::cmdOk_Click()
{
    auto* acquire = m_app.windows.get<frmAcquire>();
    const int slot = cmbPresets->currentIndex();
    // savePreset is called only when saving; its empty result means the format was stored.
    const QString notSaved = Mode ? acquire->savePreset(slot) : QString();
    // When saving, success is an empty reason; when loading, it is loadPreset's returned bool.
    if (Mode ? notSaved.isEmpty() : acquire->loadPreset(slot)) {
        accept();
        return;
    }
    QString error = Mode ? QStringLiteral("An error occured trying to save the preset format!\n") + notSaved
                         : QStringLiteral("An error occured trying to load the selected preset format!");
    // A failed load from a slot with no stored text gets a specific message, naming the slot by
    // its combo caption.
    if (!Mode && presetIsEmpty(m_app.settings, slot))
        error = QStringLiteral("%1 is empty: no format was saved into it.").arg(cmbPresets->currentText());
    m_app.prompter.message(
        error, platform::Prompter::Icon::Critical, platform::Prompter::Buttons::Ok, QStringLiteral("Error:"));
}
