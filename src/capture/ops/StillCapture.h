#pragma once

#include "capture/ops/StillFiles.h"
#include "core/ops/OpenStudy.h"

#include <QImage>
#include <functional>
#include <memory>
#include <optional>

class StudySession;
namespace platform {
class DicomImage;
}

// What a capture window says when it is asked for a still with no study open.
inline const QString kNoStudyOpen = QStringLiteral("No study is open: open one in the study editor first.");

// The files of the session's next still, or why none can be named.
struct NextStill {
    std::optional<StillFiles> files;
    QString error;
};

// Names the next still of the session's open study in the folder with a window's running number (see
// nextStillFiles); refuses, and leaves the counter as it is, when no study is open, its accession number cannot
// name a file, or the counter is at its limit (limitMessage, with %1 for the limit).
NextStill nameSessionStill(const StudySession& session, const QString& folder, const QString& stamp, short& counter,
    const QString& limitMessage);

// A still of the open study made from a grabbed frame: the image, kept in memory for the viewer with its file's
// name as Referenced File ID; or why it was not made.
struct CapturedStill {
    QString error;
    std::unique_ptr<platform::DicomImage> image;
};

// Stamps the frame with the open study (whose image number advances, see FillDicomHeader) and writes it to its
// file as JPEG Extended. The viewer takes the same image afterwards: nothing is copied for it.
CapturedStill CaptureStillFile(
    const QImage& frame, OpenStudy& study, const QString& companyName, const StillFiles& files);

// The one way every capture window makes a still of the session's open study, once it has named the files (see
// nextStillFiles: the window's running number and its naming rule) and grabbed the frame: the still is made as
// CaptureStillFile makes it, the session's image number advances, the file becomes a "New" row of the study's list
// and its image joins the viewer's images. "" when all of it was done, else why not; a row is listed only for a
// written file, and stays when only the viewer's image could not be made. fileWritten runs between the file's
// writing and its listing (a window's trace).
QString CaptureSessionStill(StudySession& session, const QImage& frame, const StillFiles& files,
    const QString& companyName, const std::function<void()>& fileWritten = {});
