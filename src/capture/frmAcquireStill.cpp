// The stills of the video capture window and the names of its capture files.
#include "capture/frmAcquire.h"

#include "capture/ops/StillCapture.h"
#include "capture/ops/StillFiles.h"
#include "core/ops/StudySession.h"
#include "platform/CaptureSession.h"
#include "platform/DicomImage.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/WaitCursor.h"
#include "ui/modGeneral.h"
#include "ui/modMain.h"

using platform::Prompter;

std::optional<StillFiles> frmAcquire::nextFiles()
{
    NextStill next = nameSessionStill(m_app.session(), m_app.g.gTempFolder, modGeneral::TimeStampName(),
        m_app.videoCaptureCounter,
        QStringLiteral("No more stills or clips can be captured: this window's running number has reached its "
                       "limit of %1. Restart the program to capture again."));
    if (!next.files)
        m_app.prompter.message(next.error);
    return std::move(next.files);
}

void frmAcquire::trace(const QString& text)
{
    if (modMain::MaintenanceMode(m_app))
        m_app.prompter.message(text);
}

void frmAcquire::cmdCaptureBMP_Click()
{
    auto fail = [this](const QString& description) {
        m_app.prompter.message(
            description, Prompter::Icon::Exclamation, Prompter::Buttons::Ok, QStringLiteral("Error:"));
    };
    trace(QStringLiteral("1"));
    const std::optional<StillFiles> files = nextFiles();
    if (!files)
        return;
    const WaitCursor wait;
    trace(QStringLiteral("2"));

    // The frame goes from the stream into the image in memory: no picture file is written and read back.
    const platform::FrameGrab grab = videoConnected()
        ? session().grabFrame()
        : platform::FrameGrab {
            {}, m_connectError.isEmpty() ? QStringLiteral("The capture device is not connected.") : m_connectError};
    if (!grab.ok())
        return fail(QStringLiteral("An error occured while capturing the frame...\n\n") + grab.error);
    trace(files->dcmPath);
    trace(QStringLiteral("3"));
    trace(QStringLiteral("3.5"));
    trace(files->baseName);
    trace(platform::kJpegExtended);
    // The viewer takes the still and is not shown: the capture goes on here. The image list traces its new row
    // after "4".
    if (const QString error = CaptureSessionStill(
            m_app.session(), grab.image, *files, m_app.g.gCompanyName, [this] { trace(QStringLiteral("4")); });
        !error.isEmpty())
        return fail(error);
    trace(QStringLiteral("5"));
    trace(QStringLiteral("6"));
    m_lastStill = files->dcmPath;
    UpdatePropertiesDisplay();
    m_app.prompter.beep();
}
