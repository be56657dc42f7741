/*
 * Runs one capture session on the first device the application lists and shows its frames in a
 * preview child inside this scroll area. start() releases any earlier session, reads the device's
 * formats, opens a new session in the format chosen last, routes frames to the preview only while
 * m_preview is set and errors to a notice, then sizes the child to the stream and emits started().
 * formatDialog() calls start() again once a format is accepted. m_startError is written both by
 * start() and by later session errors, and grabFrame() returns it as its reason.
 */
#include "capture/CaptureWindow.h"

#include "capture/VideoFormatPage.h"
#include "capture/VideoSourcePage.h"
#include "platform/CaptureDevices.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/VideoPreviewWidget.h"
#include "ui/WaitCursor.h"

#include <QDialog>

namespace {

// The preview's size until the stream's own size is known.
const QSize kFirstSize(160, 120);
// The driver's preview rate.
constexpr int kPreviewRateMs = 66;

}

CaptureWindow::CaptureWindow(AppContext& app, QWidget* parent) : QScrollArea(parent), m_app(app)
{
    setObjectName("capWindow");
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Not resizable, so the child keeps the stream's pixel size and the area scrolls when the
    // picture is larger.
    setWidgetResizable(false);
    m_picture = named(new VideoPreviewWidget, "picCapture");
    m_picture->setMinimumSize(0, 0);
    m_picture->setRepaintInterval(kPreviewRateMs);
    setWidget(m_picture);
}

CaptureWindow::~CaptureWindow() = default;

void CaptureWindow::start()
{
    const WaitCursor wait;
    // The old session is dropped before a new one is made, so two sessions never hold the device
    // at once.
    release();
    m_picture->resize(kFirstSize);
    // With no devices listed, value(0) gives an empty name and the session is started on it
    // anyway; the start error then shows as a notice.
    m_device = m_app.captureDeviceNames().value(0);
    m_formats = platform::captureFormats(m_device);

    m_session = std::make_unique<platform::CaptureSession>();
    m_session->setDevice(m_device);
    m_session->setFormat(m_chosenFormat);
    connect(m_session.get(), &platform::CaptureSession::frameReady, this, [this](const QImage& frame) {
        // Frames keep arriving while the preview is off; they are only left undrawn here.
        if (m_preview)
            m_picture->setFrame(frame);
    });
    connect(m_session.get(), &platform::CaptureSession::errorOccurred, this, [this](const QString& text) {
        m_startError = text;
        m_picture->showNotice(text);
    });
    m_startError = m_session->start();
    if (!m_startError.isEmpty())
        m_picture->showNotice(m_startError);
    ResizeCaptureWindow();
    emit started();
}

void CaptureWindow::release()
{
    m_session.reset();
    m_picture->clear();
}

void CaptureWindow::ResizeCaptureWindow()
{
    if (!m_session)
        return;
    const std::optional<platform::VideoFormat> format = m_session->streamFormat();
    // When the session reports no stream format, a grabbed frame's size stands in; an empty size
    // leaves the child as it was.
    const QSize size = format ? QSize(format->width, format->height) : m_session->grabFrame(0).image.size();
    if (!size.isEmpty())
        m_picture->resize(size);
}

void CaptureWindow::setPreview(bool on)
{
    m_preview = on;
}

bool CaptureWindow::hasSourceDialog() const
{
    return m_session && !m_session->controls().isEmpty();
}

void CaptureWindow::formatDialog()
{
    if (!hasFormatDialog())
        return;
    auto* page = m_app.windows.get<VideoFormatPage>();
    page->setFormats(QStringLiteral("Format"), m_formats, m_session ? m_session->streamFormat() : std::nullopt);
    // Cancel, or OK with nothing chosen, leaves the running stream untouched.
    if (m_app.windows.showModal<VideoFormatPage>() != QDialog::Accepted || !page->chosen())
        return;
    m_chosenFormat = page->chosen();
    // A driver takes a new format at once: the stream starts again in it.
    start();
}

void CaptureWindow::sourceDialog()
{
    if (!hasSourceDialog())
        return;
    m_app.windows.get<VideoSourcePage>()->setControls(m_session->controls());
    m_app.windows.showModal<VideoSourcePage>();
}

platform::FrameGrab CaptureWindow::grabFrame()
{
    if (!m_session || !m_session->isRunning())
        return {{}, m_startError.isEmpty() ? QStringLiteral("The capture device is not running.") : m_startError};
    // The earlier preview state is restored afterwards, so a paused preview stays paused.
    const bool previewing = m_preview;
    setPreview(false);
    platform::FrameGrab grab = m_session->grabFrame();
    setPreview(previewing);
    return grab;
}
