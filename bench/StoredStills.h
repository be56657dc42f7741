#pragma once

// Stills stored as the capture path stores them (JPEG at the still quality, the study's header), for the benchmarks
// that open or draw stored images.
#include "capture/ops/StillCapture.h"
#include "images/ops/ImageListFile.h"
#include "platform/DicomImage.h"
#include "support/StudyStills.h"

#include <QImage>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// A camera-like frame: smooth shading, edges and a little noise, so the coder has real detail to keep.
inline QImage cameraFrame(QSize size, int seed)
{
    QImage frame(size, QImage::Format_RGB888);
    QRandomGenerator noise(quint32(seed) + 1);
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = frame.scanLine(y);
        for (int x = 0; x < size.width(); ++x, line += 3) {
            const double shade = 0.5 + 0.5 * std::sin((x + seed * 37) / 40.0) * std::cos(y / 55.0);
            const int grain = int(noise.bounded(17)) - 8;
            const bool edge = ((x / 64) + (y / 48) + seed) % 5 == 0;
            line[0] = uchar(std::clamp(int(shade * 200) + grain + (edge ? 40 : 0), 0, 255));
            line[1] = uchar(std::clamp(int(shade * 150) + grain + 30, 0, 255));
            line[2] = uchar(std::clamp(int((1 - shade) * 120) + grain + 20, 0, 255));
        }
    }
    return frame;
}

// Count stills of one study written into the folder by the capture path, as the image list's rows of them.
inline std::vector<ImageListFile> writeStills(const QString& folder, QSize size, int count)
{
    OpenStudy study = stillsStudy();
    std::vector<ImageListFile> rows;
    for (int n = 1; n <= count; ++n) {
        const StillFiles files(folder, study.transNo, QStringLiteral("bench"), n);
        const CapturedStill still = CaptureStillFile(cameraFrame(size, n), study, QStringLiteral("Hospital"), files);
        if (!still.error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(still.error));
            std::exit(1);
        }
        rows.push_back({QStringLiteral("Image"), files.dcmName, files.dcmPath});
    }
    return rows;
}
