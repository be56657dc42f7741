#include "capture/ops/StillCapture.h"

#include "core/ops/AccessionNumber.h"
#include "core/ops/FillDicomHeader.h"
#include "core/ops/StudySession.h"
#include "images/ops/ImageListFile.h"
#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"

#include <limits>

NextStill nameSessionStill(const StudySession& session, const QString& folder, const QString& stamp, short& counter,
    const QString& limitMessage)
{
    const std::optional<OpenStudy>& study = session.study();
    if (!study)
        return {std::nullopt, kNoStudyOpen};
    if (!accession::usableAsFileName(study->transNo))
        return {std::nullopt, accession::unusableMessage()};
    if (counter == std::numeric_limits<short>::max())
        return {std::nullopt, limitMessage.arg(counter)};
    return {nextStillFiles(folder, study->transNo, stamp, counter), {}};
}

CapturedStill CaptureStillFile(
    const QImage& frame, OpenStudy& study, const QString& companyName, const StillFiles& files)
{
    auto still = std::make_unique<platform::DicomImage>();
    platform::DicomResult r = modMain::FillDicomHeader(study, companyName, *still);
    // The frame goes from the stream into the image in memory, coded once as the file holds it: no picture file is
    // written and read back, and no uncompressed copy is made.
    if (r.ok())
        r = still->importImageAsJpeg(frame, kStillJpegQuality);
    if (r.ok())
        r = writeStillFile(*still, files.dcmPath);
    // Only the viewer's image carries it: it links the image to its list row.
    if (r.ok())
        r = still->add(0x0004, 0x1500, files.dcmName);
    if (!r.ok())
        return {r.error, nullptr};
    return {{}, std::move(still)};
}

QString CaptureSessionStill(StudySession& session, const QImage& frame, const StillFiles& files,
    const QString& companyName, const std::function<void()>& fileWritten)
{
    if (!session.study())
        return kNoStudyOpen;
    OpenStudy study = *session.study();
    CapturedStill captured = CaptureStillFile(frame, study, companyName, files);
    session.setImageNumber(study.imageNumber);
    if (!captured.error.isEmpty())
        return captured.error;

    if (fileWritten)
        fileWritten();
    session.addRow({"New", "Image", "localtemp", "", files.folder, files.dcmName, ""});
    QString error;
    auto shown = ViewerImage::fromCapturedFrame(std::move(captured.image), frame, &error);
    if (!shown)
        return error;
    session.viewerImages().Add(std::move(shown));
    return {};
}
