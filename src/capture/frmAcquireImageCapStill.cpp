/*
 * Runs a still-capture window over a platform::CaptureSession. BuildGraph, run at construction and
 * by Start Cap, replaces any session with a new one for the source the main window names. It uses
 * the format saved in the media-type file when the source offers formats, and writes the format it
 * ends up with back to that file. Format and Format2 edit the same file through a modal
 * VideoFormatPage, over the source's formats and over grabbedFrameFormats of them; the running
 * session is not rebuilt, so a choice applies at the next BuildGraph. CaptureStill reserves names
 * from stillCaptureCounter, grabs a frame from the running session and hands it to
 * CaptureSessionStill. Closing saves the placement and drops the session.
 */
#include "capture/frmAcquireImageCapStill.h"

#include "capture/VideoFormatPage.h"
#include "capture/ops/PinFormat.h"
#include "capture/ops/StillCapture.h"
#include "capture/ops/StillFiles.h"
#include "core/ops/StudySession.h"
#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/VideoPreviewWidget.h"
#include "ui/WaitCursor.h"
#include "ui/modGeneral.h"
#include "ui/modMain.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = named(new QPushButton(caption, parent), name);
    // Enter presses the button that has the focus, so a still follows a still from the keyboard.
    b->setAutoDefault(true);
    return b;
}

}

frmAcquireImageCapStill::frmAcquireImageCapStill(AppContext& app) : QWidget(nullptr, Qt::Window), m_app(app)
{
    setObjectName("frmAcquireImageCapStill");
    setWindowTitle("Acquire Image");
    resize(720, 560);

    picVideo = named(new VideoPreviewWidget(this), "picVideo");
    CMD1 = button("Start Cap", "CMD1", this);
    cmd2 = button("&Format", "cmd2", this);
    cmdFormat2 = button("Format2", "cmdFormat2", this);
    cmdCap = button("&Capture Frame", "cmdCap", this);
    cmdNewSeries = button("&New Series", "cmdNewSeries", this);
    cmdCancel = button("Close", "cmdCancel", this);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {CMD1, cmd2, cmdFormat2, cmdCap, cmdNewSeries})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picVideo, 1);
    layout->addLayout(buttons);

    connect(CMD1, &QPushButton::clicked, this, &frmAcquireImageCapStill::BuildGraph);
    connect(cmd2, &QPushButton::clicked, this, &frmAcquireImageCapStill::cmd2_Click);
    connect(cmdFormat2, &QPushButton::clicked, this, &frmAcquireImageCapStill::cmdFormat2_Click);
    connect(cmdCap, &QPushButton::clicked, this, &frmAcquireImageCapStill::CaptureStill);
    connect(cmdNewSeries, &QPushButton::clicked, this, &frmAcquireImageCapStill::cmdNewSeries_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QWidget::close);

    // The placement is restored before the first build, so the preview starts at its final size.
    modGeneral::RestoreWindowPlacement(m_app, *this);
    BuildGraph();
}

frmAcquireImageCapStill::~frmAcquireImageCapStill() = default;

QString frmAcquireImageCapStill::sourceName() const
{
    return m_app.links().captureSource();
}

void frmAcquireImageCapStill::stopSession()
{
    // The session is destroyed first, then the preview is cleared so that no stale last frame
    // stays on screen.
    m_session.reset();
    picVideo->clear();
}

void frmAcquireImageCapStill::BuildGraph()
{
    const WaitCursor wait;
    // The old session is dropped before the new one is created, so only one session for the source
    // exists at a time.
    stopSession();
    const QString source = sourceName();
    QString error;
    PinFormat pin(platform::captureFormats(source, &error));
    const QString file = mediaTypeFile(m_app.dataFolder);
    // The saved format is applied only when the source lists formats and the file exists;
    // otherwise PinFormat keeps its own current format.
    if (pin.supported() && QFile::exists(file))
        pin.load(file);

    auto session = std::make_unique<platform::CaptureSession>();
    session->setDevice(source);
    session->setFormat(pin.current);
    connect(session.get(), &platform::CaptureSession::frameReady, picVideo, &VideoPreviewWidget::setFrame);
    // Errors after a successful start are also kept in m_buildError, so a later capture reports
    // the newest reason.
    connect(session.get(), &platform::CaptureSession::errorOccurred, this, [this](const QString& text) {
        m_buildError = text;
        picVideo->showNotice(text);
    });
    // An empty string from start() means the stream is running.
    m_buildError = session->start();
    // The window goes on without a picture; it says why, so "Start Cap" never seems to do nothing.
    if (m_buildError.isEmpty())
        pin.current = session->streamFormat();
    else
        picVideo->showNotice(m_buildError);
    // Every build leaves the format it streams in (or the one it was given) for the next.
    if (pin.supported() && pin.current)
        pin.save(file);
    // A failed session is still stored, so session() is never null after a build; CaptureStill
    // therefore checks isRunning as well.
    m_session = std::move(session);
}

void frmAcquireImageCapStill::showFormatPage(const QString& caption, PinFormat& pin, const QString& offerError)
{
    // Without any formats, the page is not shown. The message gives the listing error when there
    // is one.
    if (!pin.supported()) {
        m_app.prompter.message(
            offerError.isEmpty() ? QStringLiteral("The capture source offers no formats.") : offerError,
            platform::Prompter::Icon::Exclamation, platform::Prompter::Buttons::Ok, QStringLiteral("Error:"));
        return;
    }
    const QString file = mediaTypeFile(m_app.dataFolder);
    // The saved choice is loaded first, so the page opens on the format that the next build will
    // use.
    if (QFile::exists(file))
        pin.load(file);
    auto* page = m_app.windows.get<VideoFormatPage>();
    page->setFormats(caption, pin.offered(), pin.current);
    // A cancelled page changes nothing, so the file keeps what it held.
    if (m_app.windows.showModal<VideoFormatPage>() != QDialog::Accepted || !page->chosen())
        return;
    pin.current = page->chosen();
    pin.save(file);
}

void frmAcquireImageCapStill::cmd2_Click()
{
    QString error;
    PinFormat pin(platform::captureFormats(sourceName(), &error));
    // With no saved file yet, the page preselects the format the session is streaming now.
    if (m_session && !QFile::exists(mediaTypeFile(m_app.dataFolder)))
        pin.current = m_session->streamFormat();
    showFormatPage(QStringLiteral("Format"), pin, error);
}

void frmAcquireImageCapStill::cmdFormat2_Click()
{
    QString error;
    PinFormat pin(grabbedFrameFormats(platform::captureFormats(sourceName(), &error)));
    // The streaming format goes through the same grabbedFrameFormats mapping as the offered list,
    // and front() takes the single entry produced from the one-element input.
    if (m_session && m_session->streamFormat() && !QFile::exists(mediaTypeFile(m_app.dataFolder)))
        pin.current = grabbedFrameFormats({*m_session->streamFormat()}).front();
    showFormatPage(QStringLiteral("Format2"), pin, error);
}

void frmAcquireImageCapStill::cmdNewSeries_Click()
{
    // A new series needs an open study; without one, the user is told instead.
    if (m_app.session().study())
        m_app.session().newSeries();
    else
        m_app.prompter.message(kNoStudyOpen);
}

void frmAcquireImageCapStill::CaptureStill()
{
    auto fail = [this](const QString& description) { m_app.prompter.message(description); };
    // The names are reserved before the device is checked, so a failed grab still goes through
    // nameSessionStill with stillCaptureCounter.
    const NextStill next = nameSessionStill(m_app.session(), m_app.g.gTempFolder, modGeneral::TimeStampName(),
        m_app.stillCaptureCounter,
        QStringLiteral("No more frames can be captured: this window's running number has reached its limit of %1. "
                       "Restart the program to capture again."));
    if (!next.files)
        return fail(next.error);
    const StillFiles& files = *next.files;

    const WaitCursor wait;

    modMain::LogMessage(m_app, files.dcmPath);
    modMain::LogMessage(m_app, QStringLiteral("Capture..."));
    // A missing or stopped session is reported with the reason from the last build when there is
    // one.
    if (!m_session || !m_session->isRunning())
        return fail(m_buildError.isEmpty() ? QStringLiteral("The capture device is not running.") : m_buildError);
    const platform::FrameGrab grab = m_session->grabFrame();
    if (!grab.ok())
        return fail(grab.error);
    modMain::LogMessage(m_app, QStringLiteral("Capture...done."));

    // CaptureSessionStill writes and lists the still; an empty string means success, and only then
    // does the viewer update and the beep sound.
    if (const QString error = CaptureSessionStill(m_app.session(), grab.image, files, m_app.g.gCompanyName);
        !error.isEmpty())
        return fail(error);
    // The capture window keeps the keyboard, so Alt+C and Enter go on capturing.
    m_app.links().showViewerWithoutFocus();
    m_app.prompter.beep();
}

void frmAcquireImageCapStill::closeEvent(QCloseEvent* event)
{
    // The placement is saved before the session stops, while the window still has its final
    // geometry.
    modGeneral::SaveWindowPlacement(m_app, *this);
    stopSession();
    event->accept();
}
