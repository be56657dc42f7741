/*
 * Builds a test window around a CaptureWindow whose Start command runs a capture with no file,
 * counting the frames the capture session delivers. The session's frame tap runs on the streaming
 * thread and only bumps an atomic count in a shared Run. It posts at most one queued takeFrames
 * call at a time. takeFrames runs on the window's thread, beeps once for each newly counted frame
 * and shows the total. An application-wide event filter, installed at start, ends the run on Esc
 * or a mouse press inside this window. endStreaming removes the tap, takes the last count and
 * enables the commands again; closing ends a run before the capture window is released.
 */
#include "capture/frmCAPTEST.h"

#include "capture/CaptureWindow.h"
#include "platform/CaptureSession.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/Named.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

namespace {

// Adds an action with the caption to the menu and returns it after passing it through named with
// the given object name.
QAction* command(QMenu* menu, const QString& caption, const char* name)
{
    return named(menu->addAction(caption), name);
}

}

frmCAPTEST::frmCAPTEST(AppContext& app) : QMainWindow(nullptr), m_app(app)
{
    setObjectName("frmCAPTEST");
    setWindowTitle("Capture Test");
    resize(720, 600);

    QMenu* mnuFile = named(menuBar()->addMenu("&File"), "mnuFile");
    mnuExit = command(mnuFile, "E&xit", "mnuExit");
    QMenu* mnuControl = named(menuBar()->addMenu("&Control"), "mnuControl");
    mnuStart = command(mnuControl, "&Start", "mnuStart");
    mnuDisplay = command(mnuControl, "&Display", "mnuDisplay");
    mnuFormat = command(mnuControl, "&Format", "mnuFormat");
    mnuSource = command(mnuControl, "S&ource", "mnuSource");
    mnuCompression = command(mnuControl, "Co&mpression", "mnuCompression");
    mnuControl->addSeparator();
    mnuPreview = command(mnuControl, "&Preview", "mnuPreview");
    mnuPreview->setCheckable(true);
    mnuPreview->setChecked(true);

    capWindow = new CaptureWindow(app, this);
    setCentralWidget(capWindow);
    lblFrames = named(new QLabel(this), "lblFrames");
    statusBar()->addWidget(lblFrames, 1);

    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuStart, &QAction::triggered, this, &frmCAPTEST::startStreaming);
    connect(mnuFormat, &QAction::triggered, capWindow, &CaptureWindow::formatDialog);
    connect(mnuSource, &QAction::triggered, capWindow, &CaptureWindow::sourceDialog);
    connect(mnuPreview, &QAction::toggled, capWindow, &CaptureWindow::setPreview);
    // The commands get their enabled state only once the capture window emits started; until then
    // every action keeps its default enabled state.
    connect(capWindow, &CaptureWindow::started, this, &frmCAPTEST::enableCommands);

    // Called after the connections so that the started signal reaches enableCommands.
    capWindow->start();
}

frmCAPTEST::~frmCAPTEST()
{
    // Ending a run here removes the session's frame tap, whose lambda captures this.
    endStreaming();
}

void frmCAPTEST::enableCommands()
{
    // While a run is on, Start, Format, Source and Preview are disabled; Format and Source also
    // need the capture window to offer that dialog.
    mnuStart->setEnabled(!m_streaming);
    mnuFormat->setEnabled(!m_streaming && capWindow->hasFormatDialog());
    mnuSource->setEnabled(!m_streaming && capWindow->hasSourceDialog());
    mnuPreview->setEnabled(!m_streaming);
    // This layer has no display dialog, and a capture without a file has nothing to compress.
    mnuDisplay->setEnabled(false);
    mnuCompression->setEnabled(false);
}

void frmCAPTEST::startStreaming()
{
    platform::CaptureSession* session = capWindow->session();
    if (m_streaming)
        return;
    if (!session || !session->isRunning()) {
        m_app.prompter.message(QStringLiteral("The capture device is not running."), platform::Prompter::Icon::None,
            platform::Prompter::Buttons::Ok, QStringLiteral("Error:"));
        return;
    }
    // Each run gets a new Run. A delivery still queued from an earlier run holds that run's object
    // and fails the check in takeFrames.
    auto run = std::make_shared<Run>();
    m_run = run;
    // The beep count starts again at zero for each run.
    m_shown = 0;
    m_streaming = true;
    enableCommands();
    lblFrames->setText(QStringLiteral("Capturing: 0 frames. Esc or a mouse click in the window ends the capture."));
    // The streaming thread only counts; the window's thread beeps and shows the count, one delivery at a time.
    session->setFrameTap([this, run](const QImage&, quint64) {
        ++run->frames;
        // exchange returns the previous flag, so only the first frame after a delivery was taken
        // posts a call. For example, three frames counted before the window's thread runs post one
        // call, and that call beeps three times.
        if (!run->deliveryPending.exchange(true))
            QMetaObject::invokeMethod(this, [this, run] { takeFrames(run); }, Qt::QueuedConnection);
    });
    // A filter on qApp sees the events of every object; eventFilter keeps only those of this
    // window's widgets.
    qApp->installEventFilter(this);
}

void frmCAPTEST::takeFrames(const std::shared_ptr<Run>& run)
{
    // After endStreaming, m_run is null or belongs to a newer run, so a late delivery of an ended
    // run does nothing.
    if (run != m_run)
        return;
    // The flag is cleared before the count is read, so a frame counted after the read posts a new
    // delivery instead of going unshown.
    run->deliveryPending = false;
    const int frames = run->frames;
    // Beeps once for each frame not yet shown, bringing m_shown up to the count read.
    for (; m_shown < frames; ++m_shown)
        m_app.prompter.beep();
    // endStreaming calls this after clearing m_streaming, which gives the final "Captured" text.
    lblFrames->setText(m_streaming
            ? QStringLiteral("Capturing: %1 frames. Esc or a mouse click in the window ends the capture.").arg(m_shown)
            : QStringLiteral("Captured %1 frames.").arg(m_shown));
}

void frmCAPTEST::endStreaming()
{
    // Returns at once without a run, so both the destructor and closeEvent can call it.
    if (!m_streaming)
        return;
    qApp->removeEventFilter(this);
    if (platform::CaptureSession* session = capWindow->session())
        session->setFrameTap({});
    m_streaming = false;
    // The frames counted until the tap was removed are the run's.
    takeFrames(m_run);
    // Once reset, m_run makes any delivery still queued fail the check in takeFrames.
    m_run.reset();
    enableCommands();
}

bool frmCAPTEST::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // Non-widget objects and widgets of other top-level windows pass through untouched.
    if (!widget || widget->window() != this)
        return false;
    const bool escape =
        event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (!escape && event->type() != QEvent::MouseButtonPress)
        return false;
    // Returning true consumes the ending key or click, so the widget never receives it.
    endStreaming();
    return true;
}

void frmCAPTEST::closeEvent(QCloseEvent* event)
{
    endStreaming();
    // Released only after endStreaming, which still reads capWindow->session() to remove the tap.
    capWindow->release();
    event->accept();
}
