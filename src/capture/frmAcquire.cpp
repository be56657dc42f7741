/*
 * Builds the capture window and drives its capture device: the constructor lays out the picture,
 * the command row, the device panel, the read-only parameters frame and the options panel, then
 * restores the saved choices, which selects and connects a device and attaches it as the clip's
 * live source. Frames and errors come from the capture session by signal; a session error or a
 * disconnect puts the panel into its not-connected state, and a connect puts it into its connected
 * one. A format chosen on the format page or from a preset waits in m_chosenFormat, is taken by
 * the next connectVideo and is dropped only once a start succeeds. cmdSelect_Click remembers the
 * last device and resolution that connected and falls back to them, and to the device that ran
 * before, when a new choice fails. Closing finishes any clip before the device stops and then
 * saves the choices for the next opening.
 */
#include "capture/frmAcquire.h"

#include "capture/VideoFormatPage.h"
#include "capture/VideoSourcePage.h"
#include "capture/frmPresets.h"
#include "capture/frmSelectDriver.h"
#include "capture/ops/AcquireChoices.h"
#include "core/ops/StudySession.h"
#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"
#include "platform/ClipEncoder.h"
#include "platform/SoundInputs.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/VideoPreviewWidget.h"
#include "ui/WaitCursor.h"
#include "ui/modGeneral.h"
#include "ui/modMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The only entry of the driver list, which is then disabled, when no capture device is found.
const QString kNoDrivers = QStringLiteral("There are no drivers installed!");
// Heads each connect error message; a blank line and the reason from the session or the platform
// follow it.
const QString kConnectFailed = QStringLiteral("An error occured attempting to connect to the specified device driver!");

QPushButton* button(const QString& caption, const char* name)
{
    return named(new QPushButton(caption), name);
}

// Used for saved list positions, which may point past the end of a list when that list has become
// shorter.
void select(QComboBox* box, int index)
{
    // A saved index that is no position of the list leaves the list as it is.
    if (index >= 0 && index < box->count())
        box->setCurrentIndex(index);
}

}

// The session and the encoder are created in the initializer list so that the signal connections
// below can refer to them. The saved choices are restored last because restoring connects a device
// and needs every widget built.
frmAcquire::frmAcquire(AppContext& app)
    : QWidget(nullptr, Qt::Window),
      m_app(app),
      m_session(std::make_unique<platform::CaptureSession>()),
      m_encoder(std::make_unique<platform::ClipEncoder>())
{
    // Held for the whole constructor, including the device connect that restoreChoices runs.
    const WaitCursor wait;
    setObjectName("frmAcquire");
    setWindowTitle("Acquire");
    resize(980, 700);

    actiVideoX1 = named(new VideoPreviewWidget(this), "actiVideoX1");
    connect(m_session.get(), &platform::CaptureSession::frameReady, actiVideoX1, &VideoPreviewWidget::setFrame);
    // The error text is kept as the connect error, the stale picture is cleared, and a clip of
    // this source is ended before the panel switches to not connected and the parameters frame is
    // refreshed.
    connect(m_session.get(), &platform::CaptureSession::errorOccurred, this, [this](const QString& text) {
        m_connectError = text;
        actiVideoX1->clear();
        CaptureFinished();
        ControlsDisabled();
        UpdatePropertiesDisplay();
    });
    connect(m_encoder.get(), &platform::ClipEncoder::finished, this, &frmAcquire::EncodingFinished);
    // A lost sound input is logged and shown as a warning; nothing here stops the clip.
    connect(m_encoder.get(), &platform::ClipEncoder::soundLost, this, [this](const QString& text) {
        modMain::LogMessage(m_app, text);
        m_app.prompter.message(text, platform::Prompter::Icon::Exclamation);
    });
    // A clip belongs to the study it is recorded for: it is finished and listed there before that study goes.
    connect(&m_app.session(), &StudySession::finishingRecordings, this, [this] {
        // Only a clip being encoded is finished; with none, the study goes without any step from
        // here.
        if (m_encoder->isEncoding())
            m_encoder->finishNow();
    });

    cmdEncode = button("Capture &Video", "cmdEncode");
    cmdCaptureBMP = button("Capture &Frame", "cmdCaptureBMP");
    cmdStopEncoder = button("&Stop", "cmdStopEncoder");
    cmdResume = button("&Resume", "cmdResume");
    cmdPause = button("&Pause", "cmdPause");
    cmdCancel = button("Close", "cmdCancel");
    chkShowOptions = named(new QCheckBox("Show &Options"), "chkShowOptions");
    // Recording and still commands start disabled; ControlsEnabled turns on the still button once
    // a device runs.
    for (QPushButton* b : {cmdEncode, cmdCaptureBMP, cmdStopEncoder, cmdResume, cmdPause})
        b->setEnabled(false);
    fraWait = named(new QLabel("Please wait... Encoding Video."), "fraWait");
    fraWait->setStyleSheet("background: white; padding: 6px;");
    fraWait->hide();
    // A one-second timer wired to tmrStats_Timer below; nothing here starts it.
    tmrStats = named(new QTimer(this), "tmrStats");
    tmrStats->setInterval(1000);

    auto* commands = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*> {cmdEncode, cmdCaptureBMP, cmdStopEncoder, cmdResume, cmdPause})
        commands->addWidget(w);
    commands->addStretch();
    commands->addWidget(chkShowOptions);
    commands->addWidget(cmdCancel);

    auto* left = new QVBoxLayout;
    left->addWidget(actiVideoX1, 1);
    left->addWidget(fraWait);
    left->addLayout(commands);
    // The keys named here are the ones installFunctionKeys binds.
    left->addWidget(new QLabel("    F8=Start Encode   F3=Cancel       F9=Stop Encode   F11=Pause   F12=Resume   "));
    auto* right = new QVBoxLayout;
    right->addWidget(buildDevicePanel());
    right->addWidget(buildParametersFrame());
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    // The options panel spans the whole width under the picture and the side column, hidden until
    // "Show Options" is checked.
    layout->addWidget(buildOptionsPanel());

    connect(cmdEncode, &QPushButton::clicked, this, &frmAcquire::cmdEncode_Click);
    connect(cmdCaptureBMP, &QPushButton::clicked, this, &frmAcquire::cmdCaptureBMP_Click);
    connect(cmdStopEncoder, &QPushButton::clicked, this, &frmAcquire::cmdStopEncoder_Click);
    connect(cmdPause, &QPushButton::clicked, this, &frmAcquire::cmdPause_Click);
    connect(cmdResume, &QPushButton::clicked, this, &frmAcquire::cmdResume_Click);
    // close() leads to closeEvent, which finishes any clip, stops the device and saves the
    // choices.
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        if (cmdCancel->isEnabled())
            close();
    });
    // fraOptions exists only after buildOptionsPanel has run above; made any earlier, this
    // connection would be to a null pointer.
    connect(chkShowOptions, &QCheckBox::toggled, fraOptions, &QWidget::setVisible);
    connect(tmrStats, &QTimer::timeout, this, &frmAcquire::tmrStats_Timer);

    // The placement is restored before any device is connected.
    modGeneral::RestoreWindowPlacement(m_app, *this);
    installFunctionKeys();
    FillOptionLists();
    restoreChoices();
}

frmAcquire::~frmAcquire()
{
    // The clip is finished (and listed while the study's list is open) before the device goes.
    m_encoder->finishNow();
    // The same two steps as closeEvent, in the same order, for a window destroyed without being
    // closed.
    m_session->stop();
}

// Creates the options group and everything in it, and wires each option to its handler; it returns
// the group, which starts hidden.
QWidget* frmAcquire::buildOptionsPanel()
{
    fraOptions = named(new QGroupBox("Options"), "fraOptions");
    fraOptions->setVisible(false);
    cmbDevices = named(new QComboBox, "cmbDevices");
    cmbResolution = named(new QComboBox, "cmbResolution");
    cmdSelect = button("Select/Apply", "cmdSelect");
    chkCaptureAudio = named(new QCheckBox("Capt&ure Audio"), "chkCaptureAudio");
    chkHitOKToCapture = named(new QCheckBox("Hit OK to Capture"), "chkHitOKToCapture");
    cmdSourceDialog = button("Source Dialog", "cmdSourceDialog");
    btnFormatDialog = button("Format Dialog", "btnFormatDialog");

    lstCODECs = named(new QListWidget, "lstCODECs");
    cmdAboutCODEC = button("About...", "cmdAboutCODEC");
    cmdConfigureCODEC = button("Configure...", "cmdConfigureCODEC");
    // Nothing in this file enables these two buttons.
    cmdAboutCODEC->setEnabled(false);
    cmdConfigureCODEC->setEnabled(false);
    srlQuality = named(new QSlider(Qt::Horizontal), "srlQuality");
    srlQuality->setRange(0, 100);
    // Quality runs from 0 to 100 and starts at 75.
    srlQuality->setValue(75);
    chkDatarate = named(new QCheckBox("Limit Datarate to:"), "chkDatarate");
    cmbDatarate = named(new QComboBox, "cmbDatarate");
    chkKeyframes = named(new QCheckBox("Force keyframe:"), "chkKeyframes");
    cmbKeyframes = named(new QComboBox, "cmbKeyframes");
    chkInterleave = named(new QCheckBox("Interleave every:"), "chkInterleave");
    cmbInterleave = named(new QComboBox, "cmbInterleave");
    // Each of these three lists follows its check box: the data rate and key frame lists do so
    // directly through the connections below, and the interleave list through SoundEnable.
    cmbInterleave->setEnabled(false);
    cmbDatarate->setEnabled(false);
    cmbKeyframes->setEnabled(false);
    cmbAudioFormat = named(new QComboBox, "cmbAudioFormat");
    lblResolution = named(new QLabel, "lblResolution");
    lblTime = named(new QLabel, "lblTime");
    lblProgress = named(new QLabel, "lblProgress");
    optSourceVfW = named(new QRadioButton("Encode a live source"), "optSourceVfW");
    optSourceFile = named(new QRadioButton("Encode a file:"), "optSourceFile");
    // The live source is the default input kind.
    optSourceVfW->setChecked(true);
    cmdInputFile = button("[...]", "cmdInputFile");
    cmdConnect = button("Connect", "cmdConnect");
    cmdDisconnect = button("Disconnect", "cmdDisconnect");

    auto* device = new QGridLayout;
    device->addWidget(new QLabel("Available Drivers:"), 0, 0);
    device->addWidget(cmbDevices, 0, 1, 1, 2);
    device->addWidget(new QLabel("Requested Resolution:"), 1, 0);
    device->addWidget(cmbResolution, 1, 1);
    device->addWidget(cmdSelect, 1, 2);
    // The grid rows decide the order on screen, not the order of the calls, so this label sits
    // under the dialog buttons at row 4.
    device->addWidget(lblResolution, 4, 0, 1, 3);
    device->addWidget(chkCaptureAudio, 2, 0);
    device->addWidget(chkHitOKToCapture, 2, 1);
    device->addWidget(cmdSourceDialog, 3, 0);
    device->addWidget(btnFormatDialog, 3, 1);

    auto* compression = new QGroupBox(" Video Compression ");
    auto* c = new QGridLayout(compression);
    c->addWidget(lstCODECs, 0, 0, 4, 1);
    c->addWidget(cmdAboutCODEC, 0, 1);
    c->addWidget(cmdConfigureCODEC, 1, 1);
    c->addWidget(new QLabel("Quality:"), 4, 0);
    c->addWidget(srlQuality, 5, 0, 1, 2);
    c->addWidget(chkDatarate, 6, 0);
    c->addWidget(cmbDatarate, 6, 1);
    c->addWidget(new QLabel("KB/s"), 6, 2);
    c->addWidget(chkKeyframes, 7, 0);
    c->addWidget(cmbKeyframes, 7, 1);
    c->addWidget(new QLabel("sec."), 7, 2);
    c->addWidget(chkInterleave, 8, 0);
    c->addWidget(cmbInterleave, 8, 1);
    c->addWidget(new QLabel("frame"), 8, 2);

    auto* audio = new QGroupBox(" Audio Format ");
    (new QVBoxLayout(audio))->addWidget(cmbAudioFormat);
    auto* stats = new QGroupBox(" Encoding Statistics ");
    auto* s = new QGridLayout(stats);
    s->addWidget(new QLabel("AVI Length:"), 0, 0);
    s->addWidget(lblTime, 0, 1);
    s->addWidget(new QLabel("Encoding progress:"), 1, 0);
    s->addWidget(lblProgress, 1, 1);
    auto* input = new QGroupBox(" Input ");
    auto* in = new QGridLayout(input);
    in->addWidget(optSourceVfW, 0, 0);
    in->addWidget(cmdConnect, 0, 1);
    in->addWidget(cmdDisconnect, 0, 2);
    in->addWidget(optSourceFile, 1, 0);
    in->addWidget(cmdInputFile, 1, 1, 1, 2);

    auto* column = new QVBoxLayout;
    column->addLayout(device);
    column->addWidget(audio);
    column->addWidget(stats);
    column->addWidget(input);
    auto* panel = new QHBoxLayout(fraOptions);
    panel->addLayout(column);
    panel->addWidget(compression, 1);

    connect(cmdSelect, &QPushButton::clicked, this, &frmAcquire::cmdSelect_Click);
    connect(cmdConnect, &QPushButton::clicked, this, &frmAcquire::cmdConnect_Click);
    connect(cmdDisconnect, &QPushButton::clicked, this, &frmAcquire::cmdDisconnect_Click);
    connect(btnFormatDialog, &QPushButton::clicked, this, &frmAcquire::formatDialog_Click);
    connect(cmdSourceDialog, &QPushButton::clicked, this, &frmAcquire::cmdSourceDialog_Click);
    connect(lstCODECs, &QListWidget::currentRowChanged, this, &frmAcquire::SelectCODEC);
    connect(cmdAboutCODEC, &QPushButton::clicked, this, &frmAcquire::cmdAboutCODEC_Click);
    connect(cmdConfigureCODEC, &QPushButton::clicked, this, &frmAcquire::cmdConfigureCODEC_Click);
    connect(chkDatarate, &QCheckBox::toggled, cmbDatarate, &QWidget::setEnabled);
    connect(chkKeyframes, &QCheckBox::toggled, cmbKeyframes, &QWidget::setEnabled);
    // The interleave box runs SoundEnable rather than enabling its list directly, so the sound
    // choices stay tied to the device's sound input.
    connect(chkInterleave, &QCheckBox::toggled, this, &frmAcquire::SoundEnable);
    // The parameters frame shows the audio choice, so a change refreshes it.
    connect(chkCaptureAudio, &QCheckBox::toggled, this, &frmAcquire::UpdatePropertiesDisplay);
    connect(optSourceVfW, &QRadioButton::clicked, this, &frmAcquire::sourceKind_Click);
    connect(optSourceFile, &QRadioButton::clicked, this, &frmAcquire::sourceKind_Click);
    connect(cmdInputFile, &QPushButton::clicked, this, &frmAcquire::cmdInputFile_Click);
    return fraOptions;
}

// Builds the side panel of device commands and display mode; "Disconnect Source" starts disabled
// and ControlsEnabled turns it on.
QWidget* frmAcquire::buildDevicePanel()
{
    Command2 = button("&Connect Source", "Command2");
    Command1 = button("&Disconnect Source", "Command1");
    Command1->setEnabled(false);
    optDisplayNone = named(new QRadioButton("None"), "optDisplayNone");
    optDisplayOverlay = named(new QRadioButton("Overlay"), "optDisplayOverlay");
    optDisplayPreview = named(new QRadioButton("Preview"), "optDisplayPreview");
    lblVideoConnected = named(new QLabel("Video Not Connected"), "lblVideoConnected");
    cmdFormatDialog = button("Format Dialog", "cmdFormatDialog");
    cmdDisplayDialog = button("Display Dialog", "cmdDisplayDialog");
    cmdCompressionDialog = button("Compression Dialog", "cmdCompressionDialog");
    cmdSavePreset = button("Save Preset", "cmdSavePreset");
    cmdLoadPreset = button("Load Preset", "cmdLoadPreset");

    auto* display = new QGroupBox(" Display mode ");
    auto* d = new QVBoxLayout(display);
    // The mode buttons take no mouse or focus, so only code changes them: ControlsEnabled,
    // ControlsDisabled and UpdatePropertiesDisplay.
    for (QRadioButton* o : {optDisplayNone, optDisplayOverlay, optDisplayPreview}) {
        o->setEnabled(false);
        // The mode only shows what the device does.
        o->setAttribute(Qt::WA_TransparentForMouseEvents);
        o->setFocusPolicy(Qt::NoFocus);
        d->addWidget(o);
    }
    d->addWidget(lblVideoConnected);

    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Command2);
    layout->addWidget(Command1);
    layout->addWidget(display);
    for (QPushButton* b : {cmdFormatDialog, cmdDisplayDialog, cmdCompressionDialog, cmdSavePreset, cmdLoadPreset})
        layout->addWidget(b);

    connect(Command2, &QPushButton::clicked, this, &frmAcquire::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &frmAcquire::Command1_Click);
    connect(cmdFormatDialog, &QPushButton::clicked, this, &frmAcquire::formatDialog_Click);
    connect(cmdCompressionDialog, &QPushButton::clicked, this, &frmAcquire::cmdCompressionDialog_Click);
    // One preset dialog serves both buttons; showPresets sets it to save or to load.
    connect(cmdSavePreset, &QPushButton::clicked, this, [this] { showPresets(true); });
    connect(cmdLoadPreset, &QPushButton::clicked, this, [this] { showPresets(false); });
    return panel;
}

// A display of the capture settings that UpdatePropertiesDisplay fills; nothing in it can be
// changed by the user.
QWidget* frmAcquire::buildParametersFrame()
{
    auto* frame = new QGroupBox(" Capture parameters ");
    chkAsynchronous = named(new QCheckBox("Asynchronous Capture"), "chkAsynchronous");
    chkAbortLeftMouse = named(new QCheckBox("Abort Capture w/ Left Mouse Button"), "chkAbortLeftMouse");
    chkAbortRightMouse = named(new QCheckBox("Abort Capture w/ Right Mouse Button"), "chkAbortRightMouse");
    chkParamCaptureAudio = named(new QCheckBox("Capture Audio"), "chkParamCaptureAudio");
    chkLimitEnabled = named(new QCheckBox("Time Limit Enabled"), "chkLimitEnabled");
    cmbTimeLimit = named(new QComboBox, "cmbTimeLimit");
    cmbFrameRate = named(new QComboBox, "cmbFrameRate");
    auto* layout = new QVBoxLayout(frame);
    // The two captions are created inside the list, so they get the same treatment as the
    // controls.
    for (QWidget* w : std::initializer_list<QWidget*> {chkAsynchronous, chkAbortLeftMouse, chkAbortRightMouse,
             chkParamCaptureAudio, chkLimitEnabled, new QLabel("Time limit:"), cmbTimeLimit,
             new QLabel("Requested frame rate:"), cmbFrameRate}) {
        // Shown only: the capture does not take them from here.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(w);
    }
    // The files of the last still and the last clip, kept out of sight.
    txtBMPFile = named(new QLineEdit(frame), "txtBMPFile");
    txtAVIFile = named(new QLineEdit(frame), "txtAVIFile");
    txtBMPFile->hide();
    txtAVIFile->hide();
    return frame;
}

// Binds F3, F8, F9, F11 and F12 to their buttons for as long as this window is active.
void frmAcquire::installFunctionKeys()
{
    const std::pair<Qt::Key, QPushButton*> keys[] = {{Qt::Key_F3, cmdCancel}, {Qt::Key_F8, cmdEncode},
        {Qt::Key_F9, cmdStopEncoder}, {Qt::Key_F11, cmdPause}, {Qt::Key_F12, cmdResume}};
    for (const auto& [key, target] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        // A copy, because a C++17 lambda cannot capture a structured binding; the button is also
        // the connection's context, so the shortcut does nothing once the button is gone.
        QPushButton* b = target;
        connect(shortcut, &QShortcut::activated, b, [b] {
            // A key never does what its disabled button would refuse.
            if (b->isEnabled())
                b->click();
        });
    }
}

// Fills the fixed option lists from acquireLists. restoreChoices does not restore the data rate or
// the key frame positions, so the defaults set here stand at each opening.
void frmAcquire::FillOptionLists()
{
    cmbAudioFormat->addItems(acquireLists::audioFormats());
    cmbDatarate->addItems(acquireLists::dataRates());
    cmbDatarate->setCurrentIndex(1);
    cmbInterleave->addItems(acquireLists::interleaves());
    cmbKeyframes->addItems(acquireLists::keyFrames());
    cmbKeyframes->setCurrentIndex(2);
    cmbResolution->addItems(acquireLists::resolutions());
}

// One entry per device name, in the same order, so a driver list position is also a position in
// m_deviceNames, which connectVideo relies on; a device "Cam" gives "[Cam] Ver. 1.0".
QStringList frmAcquire::driverEntries() const
{
    QStringList entries;
    for (const QString& name : m_deviceNames)
        entries << QStringLiteral("[%1] Ver. %2").arg(name, QStringLiteral("1.0"));
    return entries;
}

// Restores the saved choices in the order they depend on: the device list is filled first, then
// the audio and resolution choices are set, then cmdSelect_Click connects with them and
// cmdConnect_Click attaches the live source only if that connect worked. The codec list is
// reloaded before its saved row is applied.
void frmAcquire::restoreChoices()
{
    const AcquireChoices saved = AcquireChoices::load(m_app.settings);
    chkShowOptions->setChecked(saved.showOptions != 0);
    // Set directly as well, since setChecked emits toggled only when the state changes.
    fraOptions->setVisible(chkShowOptions->isChecked());

    // The application context may supply its own source of device names; without one, the
    // platform's list is used.
    m_deviceNames = m_app.captureDeviceNames ? m_app.captureDeviceNames() : platform::captureDeviceNames();
    if (!m_deviceNames.isEmpty()) {
        cmbDevices->addItems(driverEntries());
        // The driver list has no default: a saved device that is gone selects none.
        cmbDevices->setCurrentIndex(saved.device >= 0 && saved.device < cmbDevices->count() ? saved.device : -1);
    } else {
        cmbDevices->addItem(kNoDrivers);
        cmbDevices->setEnabled(false);
        cmdSelect->setEnabled(false);
    }
    QCoreApplication::processEvents();

    select(cmbAudioFormat, saved.audio);
    chkCaptureAudio->setChecked(saved.captureAudio != 0);
    chkHitOKToCapture->setChecked(saved.hitOKToCapture != 0);
    select(cmbResolution, saved.resolution);
    // Connects the restored device; a failure is handled, reported and rolled back there.
    cmdSelect_Click();
    cmdConnect_Click();
    ReloadCODECs();
    // The saved codec row is applied only if it is a row of the reloaded list.
    if (saved.type >= 0 && saved.type < lstCODECs->count())
        lstCODECs->setCurrentRow(saved.type);
}

// Picks the format in order: the chosen format first; else, for a non-empty requested size, the
// platform's format for that size; else none, and the session uses the device's own. For example,
// a request for 640x480 answered with 640x360 connects, with the note "640x480 is not offered: the
// device sends 640x360." shown under the device choices.
bool frmAcquire::connectVideo(int index, QSize requested)
{
    m_connectError.clear();
    // Cleared first, so a failed connect leaves no stale picture.
    actiVideoX1->clear();
    if (index < 0 || index >= m_deviceNames.size()) {
        m_connectError = QStringLiteral("No capture device is chosen.");
        return false;
    }
    const QString device = m_deviceNames[index];
    std::optional<platform::VideoFormat> format = m_chosenFormat;
    QString sizeNote;
    if (!format && !requested.isEmpty()) {
        format = platform::captureFormatOfSize(device, requested, &m_connectError);
        if (!format) {
            // With no format of that size the session is stopped, so no earlier device keeps
            // running; the reason was written into m_connectError by the lookup.
            m_session->stop();
            return false;
        }
        if (format->width != requested.width() || format->height != requested.height())
            sizeNote = QStringLiteral("%1x%2 is not offered: the device sends %3x%4.")
                           .arg(requested.width())
                           .arg(requested.height())
                           .arg(format->width)
                           .arg(format->height);
    }
    m_session->setDevice(device);
    m_session->setFormat(format);
    // start returns an empty text on success and the reason otherwise.
    m_connectError = m_session->start();
    if (!m_connectError.isEmpty())
        return false;
    // The chosen format is used once, and it is dropped only after a successful start, so a failed
    // connect keeps it for the next try.
    m_chosenFormat.reset();
    lblResolution->setText(sizeNote);
    // The sound input of the new device, which SoundEnable uses to open or close the sound
    // choices.
    m_soundInput = platform::soundInputOf(device);
    SoundEnable();
    return true;
}

bool frmAcquire::videoConnected() const
{
    return m_session->isRunning();
}

bool frmAcquire::refusedWhileRecording()
{
    // Without a clip being encoded, nothing is shown and the change goes ahead.
    if (!m_encoder->isEncoding())
        return false;
    m_app.prompter.message(QStringLiteral("A clip is being recorded: stop it before changing the capture device."),
        platform::Prompter::Icon::Exclamation);
    return true;
}

// Reconnects with the chosen device and resolution. The device and format that ran before are read
// before the device is stopped, so that a failure can start them again.
void frmAcquire::cmdSelect_Click()
{
    if (refusedWhileRecording())
        return;
    const WaitCursor wait;
    const QSize requested = requestedSize(cmbResolution->currentText());
    // What ran before, taken again when the new choice does not connect.
    const bool wasConnected = videoConnected();
    const QString previousDevice = m_session->device();
    const std::optional<platform::VideoFormat> previousFormat = m_session->streamFormat();
    if (wasConnected)
        m_session->stop();
    // A saved device that is gone selects none: nothing to connect, nothing to complain of.
    if (cmbDevices->currentIndex() < 0) {
        ControlsDisabled();
        return;
    }
    if (connectVideo(cmbDevices->currentIndex(), requested)) {
        // Remembered as the fallback for the next failed choice.
        m_workingChoice = {cmbDevices->currentIndex(), cmbResolution->currentIndex()};
        // The panel shows the state the device is in.
        ControlsEnabled();
        UpdatePropertiesDisplay();
        return;
    }
    // Copied, because the reconnect below overwrites m_connectError and the message has to name
    // the first failure.
    const QString failure = m_connectError;
    // The failed choice is not kept (nor saved), so the next opening does not fail the same way.
    if (m_workingChoice.first >= 0) {
        cmbDevices->setCurrentIndex(m_workingChoice.first);
        cmbResolution->setCurrentIndex(m_workingChoice.second);
    } else {
        cmbResolution->setCurrentIndex(0);
    }
    if (wasConnected) {
        // The old device restarts in the format it streamed in, through the chosen format, with an
        // empty size. A device that has gone gives index -1, so connectVideo fails quietly and the
        // panel ends disconnected.
        m_chosenFormat = previousFormat;
        connectVideo(int(m_deviceNames.indexOf(previousDevice)), {});
    }
    m_app.prompter.message(kConnectFailed + QStringLiteral("\n\n") + failure, platform::Prompter::Icon::Critical,
        platform::Prompter::Buttons::Ok, QStringLiteral("Error:"));
    // The panel follows whether the fallback brought a device back.
    if (videoConnected())
        ControlsEnabled();
    else
        ControlsDisabled();
    UpdatePropertiesDisplay();
}

void frmAcquire::cmdConnect_Click()
{
    // The live source is attached only while a device runs.
    if (!videoConnected())
        return;
    cmdConnect->setEnabled(false);
    cmdDisconnect->setEnabled(true);
    m_liveSourceAttached = true;
    EncodeEnable();
}

void frmAcquire::cmdDisconnect_Click()
{
    // Detaching leaves the device and its picture running; only the encoder's source changes.
    m_liveSourceAttached = false;
    EncodeEnable();
    cmdConnect->setEnabled(true);
    cmdDisconnect->setEnabled(false);
}

void frmAcquire::Command2_Click()
{
    if (refusedWhileRecording())
        return;
    // The device dialog connects its first driver at the device's own size at once and closes.
    auto* dialog = m_app.windows.get<frmSelectDriver>();
    // The dialog may not be available; then nothing happens.
    if (dialog)
        dialog->cmdSelect_Click();
}

void frmAcquire::Command1_Click()
{
    if (refusedWhileRecording())
        return;
    // No clip can be running here, since refusedWhileRecording returned first, so no clip needs to
    // be ended.
    m_session->stop();
    actiVideoX1->clear();
    ControlsDisabled();
    UpdatePropertiesDisplay();
}

void frmAcquire::ControlsEnabled()
{
    // A device shown connected is also the clip's live source, so "Capture &Video" agrees with the label.
    cmdConnect_Click();
    optDisplayNone->setEnabled(true);
    optDisplayPreview->setEnabled(true);
    // The picture is drawn by the program, never overlaid by the card, and there is no display dialog; the source
    // dialog holds the device's picture controls, which a device may lack (the test pattern has none).
    optDisplayOverlay->setEnabled(false);
    // Open only when the running session lists picture controls.
    cmdSourceDialog->setEnabled(!m_session->controls().isEmpty());
    cmdDisplayDialog->setEnabled(false);
    btnFormatDialog->setEnabled(true);
    cmdFormatDialog->setEnabled(true);
    for (QPushButton* b : {cmdCompressionDialog, cmdSavePreset, cmdLoadPreset, cmdCaptureBMP, Command1})
        b->setEnabled(true);
    lblVideoConnected->setText("Video Connected");
    lblVideoConnected->setStyleSheet("color: rgb(255, 0, 0);");
}

void frmAcquire::ControlsDisabled()
{
    cmdConnect->setEnabled(true);
    cmdDisconnect->setEnabled(false);
    for (QRadioButton* o : {optDisplayNone, optDisplayOverlay, optDisplayPreview})
        o->setEnabled(false);
    for (QPushButton* b : {cmdSourceDialog, cmdFormatDialog, cmdDisplayDialog, cmdCompressionDialog, cmdSavePreset,
             cmdLoadPreset, cmdCaptureBMP, Command1})
        b->setEnabled(false);
    lblVideoConnected->setText("Video Not Connected");
    lblVideoConnected->setStyleSheet("color: rgb(0, 0, 0);");
    // The live source and the sound input are dropped before SoundEnable and EncodeEnable run, so
    // both see a disconnected device.
    m_liveSourceAttached = false;
    m_soundInput.clear();
    SoundEnable();
    EncodeEnable();
}

void frmAcquire::UpdatePropertiesDisplay()
{
    txtBMPFile->setText(m_lastStill);
    txtAVIFile->setText(m_lastClip);
    // The capture layer records until "Stop" (no time limit) at the rate the device streams in.
    cmbTimeLimit->clear();
    cmbTimeLimit->addItem(QStringLiteral("0"));
    const auto streaming = m_session->streamFormat();
    cmbFrameRate->clear();
    // The rate is rateNum divided by rateDen, to four significant digits: 30000 over 1001 shows
    // "29.97". With no stream format, or a zero numerator, "30" is shown.
    cmbFrameRate->addItem(streaming && streaming->rateNum > 0
            ? QString::number(double(streaming->rateNum) / streaming->rateDen, 'g', 4)
            : QStringLiteral("30"));
    // Audio shows as captured only when the option is both checked and enabled.
    chkParamCaptureAudio->setChecked(chkCaptureAudio->isChecked() && chkCaptureAudio->isEnabled());
    chkLimitEnabled->setChecked(false);
    chkAbortLeftMouse->setChecked(false);
    chkAbortRightMouse->setChecked(false);
    // Preview is checked while connected; nothing here unchecks it.
    if (videoConnected())
        optDisplayPreview->setChecked(true);
}

void frmAcquire::formatDialog_Click()
{
    // Lists the formats of the device selected in the driver list, which is not always the one
    // running.
    const int index = cmbDevices->currentIndex();
    if (index < 0 || index >= m_deviceNames.size())
        return;
    QString error;
    const auto offered = platform::captureFormats(m_deviceNames[index], &error);
    if (offered.empty()) {
        m_app.prompter.message(error.isEmpty() ? QStringLiteral("The capture device offers no formats.") : error,
            platform::Prompter::Icon::Exclamation, platform::Prompter::Buttons::Ok, QStringLiteral("Error:"));
        return;
    }
    auto* page = m_app.windows.get<VideoFormatPage>();
    page->setFormats(QStringLiteral("Format"), offered, m_session->streamFormat());
    // Cancel, or OK with nothing chosen, leaves the format as it was.
    if (m_app.windows.showModal<VideoFormatPage>() != QDialog::Accepted || !page->chosen())
        return;
    m_chosenFormat = page->chosen();
    applyChosenFormat();
}

void frmAcquire::applyChosenFormat()
{
    // A running device takes the new format at once, as a capture driver does; a clip being recorded keeps its
    // format, and the new one waits for the next connect.
    if (!videoConnected() || m_encoder->isEncoding())
        return;
    const WaitCursor wait;
    // The running device is reconnected, and because m_chosenFormat is set it takes that format.
    // On failure the format stays chosen for the next connect and the panel is switched to not
    // connected.
    if (!connectVideo(int(m_deviceNames.indexOf(m_session->device())), {})) {
        m_app.prompter.message(kConnectFailed + QStringLiteral("\n\n") + m_connectError,
            platform::Prompter::Icon::Critical, platform::Prompter::Buttons::Ok, QStringLiteral("Error:"));
        ControlsDisabled();
        return;
    }
    UpdatePropertiesDisplay();
}

void frmAcquire::cmdSourceDialog_Click()
{
    // The page gets its controls before it is shown, as it expects; a device with no controls gets
    // no page.
    const platform::CaptureControls controls = m_session->controls();
    if (controls.isEmpty())
        return;
    m_app.windows.get<VideoSourcePage>()->setControls(controls);
    m_app.windows.showModal<VideoSourcePage>();
}

void frmAcquire::cmdCompressionDialog_Click()
{
    // The compression choices are the options panel's codec list and the chosen codec's settings.
    chkShowOptions->setChecked(true);
    lstCODECs->setFocus();
    // The first codec is selected when none is, so that its settings can be opened.
    if (!lstCODECs->currentItem() && lstCODECs->count() > 0)
        lstCODECs->setCurrentRow(0);
    cmdConfigureCODEC_Click();
}

void frmAcquire::showPresets(bool save)
{
    auto* dialog = m_app.windows.get<frmPresets>();
    if (!dialog)
        return;
    // The caption and the mode are set before the modal show; a Mode of true saves, false loads.
    dialog->lblFormat->setText(
        save ? QStringLiteral("Select Preset format to save:") : QStringLiteral("Select Preset format to load:"));
    dialog->Mode = save;
    m_app.windows.showModal<frmPresets>();
}

QString frmAcquire::savePreset(int slot)
{
    const auto format = m_session->streamFormat();
    if (!format)
        return QStringLiteral("The video source gives no format yet.");
    // Qualified with "::" to call the free function of the same name, not this member. It returns
    // "" when the preset is kept.
    return ::savePreset(m_app.settings, slot, *format);
}

bool frmAcquire::loadPreset(int slot)
{
    // A slot with no format gives false and changes nothing; otherwise its format is applied as
    // one chosen on the format page.
    const auto format = ::loadPreset(m_app.settings, slot);
    if (!format)
        return false;
    m_chosenFormat = format;
    applyChosenFormat();
    return true;
}

void frmAcquire::closeEvent(QCloseEvent* event)
{
    // The clip is finished before the device stops, as in the destructor.
    m_encoder->finishNow();
    m_session->stop();
    // Choices are saved as list positions, -1 for a list with nothing selected, which
    // restoreChoices reads back.
    AcquireChoices choices;
    choices.type = lstCODECs->currentRow();
    choices.audio = cmbAudioFormat->currentIndex();
    choices.captureAudio = chkCaptureAudio->isChecked() ? 1 : 0;
    choices.device = cmbDevices->currentIndex();
    choices.showOptions = chkShowOptions->isChecked() ? 1 : 0;
    choices.hitOKToCapture = chkHitOKToCapture->isChecked() ? 1 : 0;
    choices.resolution = cmbResolution->currentIndex();
    if (const QString notStored = choices.save(m_app.settings); !notStored.isEmpty())
        m_app.prompter.message(notStored, platform::Prompter::Icon::Critical);
    modGeneral::SaveWindowPlacement(m_app, *this);
    event->accept();
}
