/*
 * Captures stills from the test pattern into the session's open study, and writes a viewer image
 * back out to read its bytes. captureTestPatternStills starts one raw I420 320 x 240 stream. For
 * each still it grabs a frame, asks nameSessionStill for the next file names, and hands the frame
 * to CaptureSessionStill. It stops at the first step that reports an error and leaves that error
 * in error.
 */
#include "support/TestPatternStills.h"

#include "capture/ops/StillCapture.h"
#include "core/ops/StudySession.h"
#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"
#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"

#include <QFile>

QStringList captureTestPatternStills(StudySession& session, const QString& folder, int count, QString* error)
{
    platform::CaptureSession stream;
    stream.setDevice(platform::kTestPatternDevice);
    stream.setFormat(platform::VideoFormat {platform::VideoFormat::kRaw, QStringLiteral("I420"), 320, 240, 30, 1});
    QStringList written;
    if (*error = stream.start(); !error->isEmpty())
        return written;
    // One counter is handed to every nameSessionStill call for the whole run.
    short counter = 0;
    for (int n = 0; n < count; ++n) {
        const platform::FrameGrab grab = stream.grabFrame();
        if (*error = grab.error; !grab.ok())
            return written;
        const NextStill next =
            nameSessionStill(session, folder, QStringLiteral("stamp"), counter, QStringLiteral("%1"));
        if (*error = next.error; !next.files)
            return written;
        *error = CaptureSessionStill(session, grab.image, *next.files, QStringLiteral("Hospital"));
        if (!error->isEmpty())
            return written;
        // A still is listed only after its write returned no error, so the list's length is the
        // number of stills that succeeded.
        written << next.files->dcmPath;
    }
    return written;
}

QByteArray heldImageBytes(const ViewerImage& image, const QString& path)
{
    // Writing in the image's own pixel syntax gives the bytes the image holds, not a converted
    // copy; an empty array means the write or the read back failed.
    if (!image.dicom().write(path, image.dicom().pixelSyntax()).ok())
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
