// Capture and write of one 1920x1080 frame as a JPEG DICOM file, against libjpeg-turbo encoding the same frame
// alone. Target: at most twice the plain encode.
#include "BenchStats.h"
#include "platform/DicomImage.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Smooth gradients with fine detail, closer to a camera frame than a flat colour.
QImage frame()
{
    QImage image(1920, 1080, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            line[3 * x] = uchar(x / 8 + ((x * y) & 15));
            line[3 * x + 1] = uchar(y / 5 + ((x ^ y) & 7));
            line[3 * x + 2] = uchar((x + y) / 12);
        }
    }
    return image;
}

double elapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QImage image = frame();
    const int runs = 30;

    QTemporaryDir dir;
    tjhandle encoder = tjInitCompress();
    std::vector<double> plainTimes, dicomTimes;
    // Alternating runs, so a busy machine weighs on both alike.
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        tjCompress2(encoder, image.constBits(), image.width(), int(image.bytesPerLine()), image.height(), TJPF_RGB,
            &jpeg, &size, TJSAMP_422, 100, 0);
        tjFree(jpeg);
        plainTimes.push_back(elapsedMs(start));

        start = std::chrono::steady_clock::now();
        platform::DicomImage still;
        still.add(0x0010, 0x0010, QStringLiteral("BENCH^FRAME"));
        still.add(0x0008, 0x0020, QStringLiteral("03/15/2024"));
        still.importImage(image);
        const platform::DicomResult written =
            still.write(dir.filePath(QStringLiteral("frame%1.dcm").arg(i)), platform::kJpegExtended, 100);
        dicomTimes.push_back(elapsedMs(start));
        if (!written.ok()) {
            std::printf("writing the DICOM file failed: %s\n", qPrintable(written.error));
            return 1;
        }
    }
    tjDestroy(encoder);
    const double plain = median(plainTimes);
    const double dicom = median(dicomTimes);

    const double ratio = dicom / plain;
    std::printf(
        "plain libjpeg-turbo encode: %.1f ms\ncapture and DICOM write:    %.1f ms\nratio: %.2f (target <= 2): %s\n",
        plain, dicom, ratio, ratio <= 2.0 ? "met" : "missed");
    return ratio <= 2.0 ? 0 : 1;
}
