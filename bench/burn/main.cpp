// Burns a study of 50, 500 and 2,000 Secondary Capture files (256x256, 8 bit) to a disc image file the way "CD
// Write" does (staging copy, image built by libisofs, written by libburn to an image-file drive, polled until the
// drive is done), against xorriso -as mkisofs building the same image from the same files, in rounds of the same
// run whose first side alternates. Both sides:
// - are timed as a process from its start to its exit (ours is this program started again in its burn mode), so
//   each pays its own start-up, and xorriso its built-in pauses while it waits for its writer;
// - leave the image equally durable: libburn flushes an image file every 16 MiB and at its end, and xorriso is told
//   to do the same (-stdio_sync on);
// - have their leftovers removed outside the timed span: our staging folder, which xorriso has none of, and both
//   images.
// Prints, per size, MB/s of each (median), the ratio of the times (ours over xorriso's: median and worst) and the
// peak memory of each process.
//
// Our burn is polled every 5 ms, as xorriso's exit is; the window polls on a 100 ms timer, which adds up to that
// much before it notices the end.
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
#include <cstring>
#include <vector>

namespace {

constexpr int kSizes[] = {50, 500, 2000};
// Disk writes vary from run to run: several rounds, their median and worst.
constexpr int kRounds = 5;
const QString kAccession = QStringLiteral("US0042");
// The burn mode: argv[2] the image, argv[3] a file listing the study's files, one a line. The staging folder is
// printed and left for the caller to remove.
constexpr const char* kBurnMode = "--burn-child";

int burnAsTheWindowDoes(const QString& image, const QString& list)
{
    QFile listed(list);
    if (!listed.open(QIODevice::ReadOnly))
        return 1;
    std::vector<BurnSource> sources;
    for (const QByteArray& line : listed.readAll().split('\n'))
        if (!line.isEmpty()) {
            const QString file = QFile::decodeName(line);
            sources.push_back({file, QFileInfo(file).fileName()});
        }
    const Staging staging = StageForBurning(kAccession, sources, {});
    if (!staging.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(staging.error));
        return 1;
    }
    std::printf("%s\n", QFile::encodeName(staging.folder).constData());
    QString error;
    auto disc = platform::DiscImage::build(StagedDisc(staging.folder, kAccession), &error);
    if (!disc) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    platform::DiscBurn burn(platform::imageFileDriveAddress(image), std::move(disc));
    platform::BurnPoll poll;
    while (!(poll = burn.poll()).finished)
        QThread::msleep(5);
    if (poll.status != platform::BurnStatus::Succeeded) {
        std::fprintf(stderr, "burn ended with status %d\n", int(poll.status));
        return 1;
    }
    return 0;
}

// The child's high-water mark of resident memory as it last read before it ended, in KiB. (The children's
// rusage would count this process's own size, copied into the child before it starts its program.)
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

struct Run {
    double seconds = -1;
    QByteArray output;
};

// Runs the program to its exit, timed from its start (no time when it failed); its peak memory raises
// peakKilobytes.
Run timedProcess(const QString& program, const QStringList& arguments, long& peakKilobytes)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    const qint64 pid = process.processId();
    while (!process.waitForFinished(5))
        peakKilobytes = std::max(peakKilobytes, highWaterKilobytes(pid));
    const double seconds = timer.nsecsElapsed() / 1e9;
    // What it printed is kept either way: a burn that failed leaves its staging folder too.
    Run run {seconds, process.readAllStandardOutput()};
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), process.readAllStandardError().constData());
        run.seconds = -1;
    }
    return run;
}

double ourBurn(const QString& list, const QString& image, long& peakKilobytes)
{
    const Run run = timedProcess(
        QCoreApplication::applicationFilePath(), {QString::fromLatin1(kBurnMode), image, list}, peakKilobytes);
    RemoveStaging(QFile::decodeName(run.output.trimmed()));
    return run.seconds;
}

double xorrisoBurn(const QStringList& files, const QString& image, long& peakKilobytes)
{
    QStringList arguments {"-stdio_sync", "on", "-as", "mkisofs", "-R", "-J", "-V", "TevRan_PACS", "-graft-points",
        "-o", image};
    for (const QString& file : files)
        arguments << kAccession + '/' + QFileInfo(file).fileName() + '=' + file;
    return timedProcess(QStringLiteral("xorriso"), arguments, peakKilobytes).seconds;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], kBurnMode) == 0)
        return burnAsTheWindowDoes(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QTemporaryDir dir;
    std::printf("Secondary Capture files (256x256, 8 bit) burned to a disc image file; %d rounds each\n", kRounds);
    std::printf("%6s %10s %12s %12s %14s %14s %14s %14s\n", "files", "MB", "ours MB/s", "xorriso MB/s", "ratio median",
        "ratio worst", "ours peak MiB", "xorriso MiB");
    QStringList files;
    qint64 bytes = 0;
    const QString list = dir.filePath(QStringLiteral("files.txt"));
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
        QFile listing(list);
        if (!listing.open(QIODevice::WriteOnly) || listing.write(QFile::encodeName(files.join('\n'))) < 0)
            return 1;
        listing.close();
        std::vector<double> ours, theirs, ratios;
        long ourPeak = 0, xorrisoPeak = 0;
        for (int round = 0; round < kRounds; ++round) {
            const QString image = dir.filePath(QStringLiteral("ours.iso"));
            const QString theirImage = dir.filePath(QStringLiteral("xorriso.iso"));
            double our = 0, their = 0;
            if (round % 2 == 0) {
                our = ourBurn(list, image, ourPeak);
                their = xorrisoBurn(files, theirImage, xorrisoPeak);
            } else {
                their = xorrisoBurn(files, theirImage, xorrisoPeak);
                our = ourBurn(list, image, ourPeak);
            }
            if (our <= 0 || their <= 0)
                return 1;
            ours.push_back(bytes / 1e6 / our);
            theirs.push_back(bytes / 1e6 / their);
            ratios.push_back(our / their);
            QFile::remove(image);
            QFile::remove(theirImage);
        }
        std::printf("%6d %10.1f %12.1f %12.1f %14.2f %14.2f %14.1f %14.1f\n", size, bytes / 1e6, median(ours),
            median(theirs), median(ratios), *std::max_element(ratios.begin(), ratios.end()), ourPeak / 1024.0,
            xorrisoPeak / 1024.0);
        std::fflush(stdout);
    }
    std::printf("target: ratio (our time over xorriso's) <= 1.2 at every size\n");
    return 0;
}
