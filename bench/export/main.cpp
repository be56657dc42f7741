// "Export All" of 50, 500 and 2,000 viewer images (256x256 8-bit Secondary Capture stills with the study's header)
// into a folder with its DICOMDIR, against DCMTK doing the same work: the same images written with
// DcmFileFormat::saveFile in Explicit VR Little Endian, then dcmmkdir over the folder as a process. Both are timed
// from the first file to the written DICOMDIR, in alternating rounds of the same run. Prints, per size, images/s of
// each (median), the ratio of the times (ours / DCMTK's, median and worst) and the peak memory.
#include "BenchStats.h"
#include "platform/DicomImage.h"
#include "support/StudyStills.h"
#include "viewer/ops/ExportAll.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <dcmtk/dcmdata/dcfilefo.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSizes[] = {50, 500, 2000};
// Disk writes vary from run to run: several alternating rounds, their median and worst.
constexpr int kRounds = 5;

std::shared_ptr<ViewerImage> still(OpenStudy& study, int seed)
{
    QImage frame(256, 256, QImage::Format_Grayscale8);
    for (int y = 0; y < frame.height(); ++y)
        std::fill_n(frame.scanLine(y), frame.width(), uchar((y + seed) & 0xff));
    return studyStill(study, frame);
}

int filesIn(const QString& folder)
{
    return int(QDir(folder + QStringLiteral("/IMAGES")).entryList(QDir::Files).size());
}

double ourExport(const ViewerImages& images, const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    const ExportAllResult result = exportAll(images, folder);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!result.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error));
        return -1;
    }
    return seconds;
}

// DCMTK's own copies of the viewer's images, read from files the program wrote of them.
using DcmtkImages = std::vector<std::unique_ptr<DcmFileFormat>>;

double dcmtkExport(const DcmtkImages& images, const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    QDir().mkpath(folder + QStringLiteral("/IMAGES"));
    int n = 0;
    for (const auto& image : images) {
        const QString path = QStringLiteral("%1/IMAGES/IMG%2").arg(folder).arg(++n);
        const OFCondition saved = image->saveFile(QFile::encodeName(path).constData(), EXS_LittleEndianExplicit);
        if (saved.bad()) {
            std::fprintf(stderr, "saveFile %s: %s\n", qPrintable(path), saved.text());
            return -1;
        }
    }
    QProcess mkdir;
    mkdir.setWorkingDirectory(folder);
    mkdir.setProcessChannelMode(QProcess::MergedChannels);
    mkdir.start(QStringLiteral("dcmmkdir"), {QStringLiteral("-q"), QStringLiteral("+I"), QStringLiteral("-Pgp"),
                                             QStringLiteral("+F"), QString(), QStringLiteral("+r"),
                                             QStringLiteral("IMAGES")});
    mkdir.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (mkdir.exitCode() != 0) {
        std::fprintf(stderr, "dcmmkdir: %s\n", mkdir.readAll().constData());
        return -1;
    }
    return seconds;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    OpenStudy study = stillsStudy();

    std::printf("Export All: 256x256 8-bit stills into IMAGES/IMGn with a DICOMDIR; %d rounds each\n", kRounds);
    std::printf("%6s %14s %14s %14s %14s %12s\n", "images", "ours img/s", "DCMTK img/s", "ratio median",
                "ratio worst", "peak MiB");
    ViewerImages images;
    DcmtkImages dcmtkImages;
    for (const int size : kSizes) {
        while (images.Count() < size) {
            auto image = still(study, images.Count());
            const QString seed = dir.filePath(QStringLiteral("seed.dcm"));
            auto copy = std::make_unique<DcmFileFormat>();
            if (!image || !image->dicom().write(seed).ok()
                || copy->loadFile(QFile::encodeName(seed).constData()).bad() || copy->loadAllDataIntoMemory().bad()) {
                std::fprintf(stderr, "cannot make a still\n");
                return 1;
            }
            images.Add(std::move(image));
            dcmtkImages.push_back(std::move(copy));
        }
        std::vector<double> ours, theirs, ratios;
        for (int round = 0; round < kRounds; ++round) {
            const QString tag = QStringLiteral("%1-%2").arg(size).arg(round);
            const QString ourFolder = dir.filePath(QStringLiteral("ours") + tag);
            const QString theirFolder = dir.filePath(QStringLiteral("dcmtk") + tag);
            // Who goes first alternates, so neither always meets a cold or a warm disk cache.
            double our = 0, their = 0;
            if (round % 2 == 0) {
                our = ourExport(images, ourFolder);
                their = dcmtkExport(dcmtkImages, theirFolder);
            } else {
                their = dcmtkExport(dcmtkImages, theirFolder);
                our = ourExport(images, ourFolder);
            }
            if (our < 0 || their < 0 || filesIn(ourFolder) != size || filesIn(theirFolder) != size
                || !QFile::exists(ourFolder + QStringLiteral("/DICOMDIR"))
                || !QFile::exists(theirFolder + QStringLiteral("/DICOMDIR"))) {
                std::fprintf(stderr, "export of %d images failed\n", size);
                return 1;
            }
            ours.push_back(size / our);
            theirs.push_back(size / their);
            ratios.push_back(our / their);
            QDir(ourFolder).removeRecursively();
            QDir(theirFolder).removeRecursively();
        }
        std::printf("%6d %14.1f %14.1f %14.2f %14.2f %12.1f\n", size, median(ours), median(theirs), median(ratios),
                    *std::max_element(ratios.begin(), ratios.end()), peakKilobytes() / 1024.0);
    }
    std::printf("target: ratio median <= 1.20\n");
    return 0;
}
