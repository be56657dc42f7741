// One still of the test pattern to a DICOM file on disk, as the still-capture window makes it (grab, header,
// pixels, JPEG Extended at quality 100, write), against libjpeg-turbo encoding the same frame at the
// same quality alone. Target: at most twice the plain encode, at 1024x768 and at 1920x1080.
#include "capture/ops/StillFiles.h"
#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"
#include "platform/DicomImage.h"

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

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The attributes the header filler stamps from an open study.
platform::DicomResult fillHeader(platform::DicomImage& image, int number)
{
    const std::pair<quint16, quint16> tags[] = {
        {0x0008, 0x0090}, {0x0010, 0x0020}, {0x0010, 0x0021}, {0x0010, 0x0040}, {0x0008, 0x1070},
        {0x0040, 0x1001}, {0x0032, 0x1060}, {0x0008, 0x0050}, {0x0020, 0x0010}};
    platform::DicomResult r = image.setStudyUid(platform::newUid());
    for (const auto& [group, element] : tags)
        if (r.ok())
            r = image.add(group, element, QStringLiteral("BENCH%1").arg(number));
    const std::pair<quint16, quint16> more[] = {{0x0008, 0x0020}, {0x0010, 0x0030}};
    for (const auto& [group, element] : more)
        if (r.ok())
            r = image.add(group, element, QStringLiteral("03/15/2024"));
    if (r.ok())
        r = image.setSeriesUid(platform::newUid());
    if (r.ok())
        r = image.setInstanceUid(platform::newUid());
    if (r.ok())
        r = image.setPatientName(QStringLiteral("BENCH^STILL^"));
    if (r.ok())
        r = image.add(0x0008, 0x0030, QTime::currentTime().toString(QStringLiteral("hh:mm")));
    if (r.ok())
        r = image.add(0x0008, 0x0060, QStringLiteral("US"));
    if (r.ok())
        r = image.add(0x0020, 0x0013, QString::number(number));
    if (r.ok())
        r = image.add(0x0020, 0x0011, QStringLiteral("1"));
    return r;
}

// One capture as the window makes it; the time it took, or a negative value after printing why it failed.
double captureOnce(platform::CaptureSession& session, const QString& folder, int number)
{
    const auto start = std::chrono::steady_clock::now();
    const StillFiles files(folder, QStringLiteral("BENCH"), QStringLiteral("2024_03_15_10_20_30_AM"), number);
    const platform::FrameGrab grab = session.grabFrame();
    platform::DicomImage still;
    platform::DicomResult r = grab.ok() ? fillHeader(still, number) : platform::DicomResult::failure(grab.error);
    if (r.ok())
        r = still.add(0x0004, 0x1500, files.dcmName);
    if (r.ok())
        r = still.importImage(grab.image);
    if (r.ok())
        r = writeStillFile(still, files.dcmPath);
    if (!r.ok()) {
        std::printf("capture failed: %s\n", qPrintable(r.error));
        return -1;
    }
    return elapsedMs(start);
}

double plainEncode(tjhandle encoder, const QImage& frame)
{
    const auto start = std::chrono::steady_clock::now();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(encoder, frame.constBits(), frame.width(), int(frame.bytesPerLine()), frame.height(), TJPF_RGB,
                &jpeg, &size, TJSAMP_422, 100, 0);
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
    bool allMet = true;
    tjhandle encoder = tjInitCompress();
    for (const QSize& size : {QSize(1024, 768), QSize(1920, 1080)}) {
        platform::CaptureSession session;
        session.setDevice(platform::kTestPatternDevice);
        session.setFormat(VideoFormat{VideoFormat::kRaw, QStringLiteral("I420"), size.width(), size.height(), 30, 1});
        if (const QString error = session.start(); !error.isEmpty()) {
            std::printf("the test pattern did not start: %s\n", qPrintable(error));
            return 1;
        }
        const QImage frame = session.grabFrame().image;
        std::vector<double> plainTimes, captureTimes;
        // Alternating runs, so a busy machine weighs on both alike.
        for (int i = 1; i <= runs; ++i) {
            plainTimes.push_back(plainEncode(encoder, frame));
            const double capture = captureOnce(session, dir.path(), i);
            if (capture < 0)
                return 1;
            captureTimes.push_back(capture);
        }
        const StillFiles last(dir.path(), QStringLiteral("BENCH"), QStringLiteral("2024_03_15_10_20_30_AM"), runs);
        if (!isJpegExtended(last.dcmPath)) {
            std::printf("%s is no JPEG Extended DICOM file\n", qPrintable(last.dcmPath));
            return 1;
        }
        const double plain = median(plainTimes);
        const double capture = median(captureTimes);
        const double ratio = capture / plain;
        allMet = allMet && ratio <= 2.0;
        std::printf("%dx%d: plain libjpeg-turbo encode %.1f ms, capture to DICOM file %.1f ms, ratio %.2f "
                    "(target <= 2): %s\n",
                    size.width(), size.height(), plain, capture, ratio, ratio <= 2.0 ? "met" : "missed");
    }
    tjDestroy(encoder);
    return allMet ? 0 : 1;
}
