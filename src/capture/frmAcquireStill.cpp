// The stills of the video capture window and the names of its capture files.
#include "capture/frmAcquire.h"

#include "capture/ops/StillFiles.h"
#include "core/ops/AccessionNumber.h"
#include "core/ops/FillDicomHeader.h"
#include "images/ops/ImageListFile.h"
#include "platform/CaptureSession.h"
#include "platform/DicomImage.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/WaitCursor.h"
#include "ui/modGeneral.h"
#include "ui/modMain.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <QDir>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <limits>

using platform::Prompter;

std::optional<QString> frmAcquire::nextBaseName()
{
    const std::optional<OpenStudy> study = m_app.links().openStudy();
    if (!study) {
        m_app.prompter.message(QStringLiteral("No study is open: open one in the study editor first."));
        return std::nullopt;
    }
    if (!accession::usableAsFileName(study->transNo)) {
        m_app.prompter.message(accession::unusableMessage());
        return std::nullopt;
    }
    short& counter = m_app.videoCaptureCounter;
    if (counter == std::numeric_limits<short>::max()) {
        m_app.prompter.message(QStringLiteral("No more stills or clips can be captured: this window's running number "
                                              "has reached its limit of %1. Restart the program to capture again.")
                                   .arg(counter));
        return std::nullopt;
    }
    return nextStillFiles(m_app.g.gTempFolder, study->transNo, modGeneral::TimeStampName(), counter).baseName;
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
    std::optional<OpenStudy> study = m_app.links().openStudy();
    const std::optional<QString> baseName = nextBaseName();
    if (!study || !baseName)
        return;
    const WaitCursor wait;
    const QString dcmName = *baseName + QStringLiteral(".dcm");
    const QString dcmPath = QDir(m_app.g.gTempFolder).filePath(dcmName);
    trace(QStringLiteral("2"));

    // The frame goes from the stream into the image in memory: no picture file is written and read back.
    const platform::FrameGrab grab = videoConnected()
        ? session().grabFrame()
        : platform::FrameGrab {
            {}, m_connectError.isEmpty() ? QStringLiteral("The capture device is not connected.") : m_connectError};
    if (!grab.ok())
        return fail(QStringLiteral("An error occured while capturing the frame...\n\n") + grab.error);

    platform::DicomImage still;
    const platform::DicomResult stamped = modMain::FillDicomHeader(*study, m_app.g.gCompanyName, still);
    m_app.links().setImageNumber(study->imageNumber);
    if (!stamped.ok())
        return fail(stamped.error);
    if (const platform::DicomResult r = still.add(0x0004, 0x1500, dcmName); !r.ok())
        return fail(r.error);
    trace(dcmPath);
    if (const platform::DicomResult r = still.importImage(grab.image); !r.ok())
        return fail(r.error);
    trace(QStringLiteral("3"));

    // The viewer keeps an image of its own, and is not shown: the capture goes on here. It is copied before the
    // write, which leaves the file without the viewer's link to the row, and taken only once the file is written.
    auto copy = std::make_unique<platform::DicomImage>();
    copy->fileFormat() = still.fileFormat();
    QString error;
    auto shown = ViewerImage::fromCapturedFrame(std::move(copy), grab.image, &error);
    if (!shown)
        return fail(error);

    trace(QStringLiteral("3.5"));
    trace(*baseName);
    trace(platform::kJpegExtended);
    if (const platform::DicomResult r = writeStillFile(still, dcmPath); !r.ok())
        return fail(r.error);
    m_app.links().viewerImages().Add(std::move(shown));
    trace(QStringLiteral("4"));

    const ImageListRow row {"New", "Image", "localtemp", "", m_app.g.gTempFolder, dcmName, ""};
    if (!m_app.links().addToImageList(row))
        return fail(QStringLiteral("The study's image list is not open."));
    trace(QStringLiteral("5"));
    trace(QStringLiteral("6"));
    m_app.prompter.beep();
}
