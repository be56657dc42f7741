// Burns a study of 50, 500 and 2,000 Secondary Capture files (256x256, 8 bit) to a disc image file the way "CD
// Write" does (staging copy, image built by libisofs, written by libburn to an image-file drive, polled until the
// drive is done), against xorriso -as mkisofs building the same image from the same files as a process, in
// alternating rounds of the same run. Prints, per size, MB/s of each (median), the ratio of the times (ours over
// xorriso's: median and worst) and the peak memory of each.
//
// The burn is polled every 5 ms here; the window polls on a 100 ms timer, which adds up to that much before it
// notices the end. xorriso's start-up counts against it, which is small beside the writing.
#include "BenchStats.h"
#include "images/ops/BurnStaging.h"
#include "platform/DiscBurn.h"
#include "support/DicomPeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSizes[] = {50, 500, 2000};
// Disk writes vary from run to run: several alternating rounds, their median and worst.
constexpr int kRounds = 5;
const QString kAccession = QStringLiteral("US0042");

double ourBurn(const QStringList& files, const QString& image)
{
    std::vector<BurnSource> sources;
    for (const QString& file : files)
        sources.push_back({file, QFileInfo(file).fileName()});
    QElapsedTimer timer;
    timer.start();
    const Staging staging = StageForBurning(kAccession, sources, {});
    if (!staging.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(staging.error));
        return -1;
    }
    QString error;
    auto disc = platform::DiscImage::build(StagedDisc(staging.folder, kAccession), &error);
    if (!disc) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return -1;
    }
    platform::DiscBurn burn(platform::imageFileDriveAddress(image), std::move(disc));
    platform::BurnPoll poll;
    while (!(poll = burn.poll()).finished)
        QThread::msleep(5);
    RemoveStaging(staging.folder);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (poll.status != platform::BurnStatus::Succeeded) {
        std::fprintf(stderr, "burn ended with status %d\n", int(poll.status));
        return -1;
    }
    return seconds;
}

// The child's high-water mark of resident memory as it last read before it ended, in KiB. (The children's
// rusage would count this process's own size, copied into the child before it starts xorriso.)
long highWaterKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

double xorrisoBurn(const QStringList& files, const QString& image, long& peakKilobytes)
{
    QStringList arguments {"-as", "mkisofs", "-R", "-J", "-V", "TevRan_PACS", "-graft-points", "-o", image};
    for (const QString& file : files)
        arguments << kAccession + '/' + QFileInfo(file).fileName() + '=' + file;
    QProcess xorriso;
    xorriso.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    xorriso.start(QStringLiteral("xorriso"), arguments);
    const qint64 pid = xorriso.processId();
    while (!xorriso.waitForFinished(5))
        peakKilobytes = std::max(peakKilobytes, highWaterKilobytes(pid));
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (xorriso.exitCode() != 0) {
        std::fprintf(stderr, "xorriso: %s\n", xorriso.readAll().constData());
        return -1;
    }
    return seconds;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("Secondary Capture files (256x256, 8 bit) burned to a disc image file; %d rounds each\n", kRounds);
    std::printf("%6s %10s %12s %12s %14s %14s %14s %14s\n", "files", "MB", "ours MB/s", "xorriso MB/s", "ratio median",
        "ratio worst", "ours peak MiB", "xorriso MiB");
    QStringList files;
    qint64 bytes = 0;
    for (const int size : kSizes) {
        for (int i = int(files.size()); i < size; ++i) {
            const QString path = dir.filePath(QStringLiteral("server/sc%1.dcm").arg(i, 4, 10, QLatin1Char('0')));
            QDir().mkpath(QFileInfo(path).path());
            if (peers::writeSecondaryCapture(path, peers::ImageSyntax::ExplicitLittle, i, 256).isEmpty()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            files << path;
            bytes += QFileInfo(path).size();
        }
        std::vector<double> ours, theirs, ratios;
        long xorrisoPeak = 0;
        for (int round = 0; round < kRounds; ++round) {
            const QString image = dir.filePath(QStringLiteral("ours.iso"));
            const QString theirImage = dir.filePath(QStringLiteral("xorriso.iso"));
            const double our = ourBurn(files, image);
            const double their = xorrisoBurn(files, theirImage, xorrisoPeak);
            if (our <= 0 || their <= 0)
                return 1;
            ours.push_back(bytes / 1e6 / our);
            theirs.push_back(bytes / 1e6 / their);
            ratios.push_back(our / their);
            QFile::remove(image);
            QFile::remove(theirImage);
        }
        std::printf("%6d %10.1f %12.1f %12.1f %14.2f %14.2f %14.1f %14.1f\n", size, bytes / 1e6, median(ours),
            median(theirs), median(ratios), *std::max_element(ratios.begin(), ratios.end()), peakKilobytes() / 1024.0,
            xorrisoPeak / 1024.0);
    }
    std::printf("target: ratio (our time over xorriso's) <= 1.2 at every size\n");
    return 0;
}
