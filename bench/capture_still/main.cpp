// One still of the test pattern to a DICOM file on disk, through the still-capture window's own operation (grab,
// header, pixels, JPEG Extended at quality 100, write, the viewer's image), against libjpeg-turbo encoding the same
// frame at the same quality alone, in alternating runs. Prints per size the medians, the ratio (median and worst
// of the runs) and the peak memory. Target: median ratio at most 1.5 at 1920x1080.
#include "BenchStats.h"
#include "capture/ops/StillCapture.h"
#include "capture/ops/StillFiles.h"
#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"
#include "platform/DicomImage.h"
#include "support/StudyStills.h"
#include "viewer/ops/ViewerImage.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <vector>

using platform::VideoFormat;

namespace {

double elapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One capture as the still-capture window makes it, click to file on disk: grab, header, pixels, JPEG write, and
// the viewer's image of it. The time it took, or a negative value after printing why it failed.
double captureOnce(platform::CaptureSession& session, OpenStudy& study, const QString& folder, int number)
{
    const auto start = std::chrono::steady_clock::now();
    const StillFiles files(folder, study.transNo, QStringLiteral("2024_03_15_10_20_30_AM"), number);
    const platform::FrameGrab grab = session.grabFrame();
    if (!grab.ok()) {
        std::printf("capture failed: %s\n", qPrintable(grab.error));
        return -1;
    }
    CapturedStill captured = CaptureStillFile(grab.image, study, QStringLiteral("GENERAL HOSPITAL"), files);
    QString error = captured.error;
    std::shared_ptr<ViewerImage> shown;
    if (error.isEmpty())
        shown = ViewerImage::fromCapturedFrame(std::move(captured.image), grab.image, &error);
    if (!shown) {
        std::printf("capture failed: %s\n", qPrintable(error));
        return -1;
    }
    return elapsedMs(start);
}

double plainEncode(tjhandle encoder, const QImage& frame)
{
    const auto start = std::chrono::steady_clock::now();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(encoder, frame.constBits(), frame.width(), int(frame.bytesPerLine()), frame.height(), TJPF_RGB, &jpeg,
        &size, TJSAMP_422, 100, 0);
    tjFree(jpeg);
    return elapsedMs(start);
}

bool isJpegExtended(const QString& path)
{
    DcmFileFormat file;
    OFString syntax;
    return file.loadFile(QFile::encodeName(path).constData()).good()
        && file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, syntax).good()
        && QString::fromLatin1(syntax.c_str()) == platform::kJpegExtended;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int runs = 30;
    constexpr double kTarget = 1.5;
    bool met = true;
    tjhandle encoder = tjInitCompress();
    std::printf("%10s %12s %12s %13s %12s %10s\n", "frame", "encode ms", "capture ms", "ratio median", "ratio worst",
        "peak MiB");
    for (const QSize& size : {QSize(640, 480), QSize(1024, 768), QSize(1920, 1080)}) {
        platform::CaptureSession session;
        session.setDevice(platform::kTestPatternDevice);
        session.setFormat(VideoFormat {VideoFormat::kRaw, QStringLiteral("I420"), size.width(), size.height(), 30, 1});
        if (const QString error = session.start(); !error.isEmpty()) {
            std::printf("the test pattern did not start: %s\n", qPrintable(error));
            return 1;
        }
        const QImage frame = session.grabFrame().image;
        OpenStudy study = stillsStudy();
        std::vector<double> plainTimes, captureTimes, ratios;
        // Alternating runs, so a busy machine weighs on both alike.
        for (int i = 1; i <= runs; ++i) {
            const double plain = plainEncode(encoder, frame);
            const double capture = captureOnce(session, study, dir.path(), i);
            if (capture < 0)
                return 1;
            plainTimes.push_back(plain);
            captureTimes.push_back(capture);
            ratios.push_back(capture / plain);
        }
        const StillFiles last(dir.path(), study.transNo, QStringLiteral("2024_03_15_10_20_30_AM"), runs);
        if (!isJpegExtended(last.dcmPath)) {
            std::printf("%s is no JPEG Extended DICOM file\n", qPrintable(last.dcmPath));
            return 1;
        }
        const double ratio = median(ratios);
        if (size.width() == 1920)
            met = ratio <= kTarget;
        std::printf("%4dx%-5d %12.1f %12.1f %13.2f %12.2f %10.1f\n", size.width(), size.height(), median(plainTimes),
            median(captureTimes), ratio, *std::max_element(ratios.begin(), ratios.end()), peakKilobytes() / 1024.0);
    }
    tjDestroy(encoder);
    std::printf("target: ratio median <= %.1f at 1920x1080: %s\n", kTarget, met ? "met" : "missed");
    return met ? 0 : 1;
}
