// Saves 50, 500 and 2,000 small Secondary Capture files into an image server folder: through the image list's save
// (folder levels, a complete copy under its own name on the disk before it is named, the folder's entries flushed,
// one tblFile row per file in an embedded database, one transaction for the pass), with cp into a plain folder, and
// with cp followed by sync -f on the copies' folder (one flush of that file system: the copies and the folder on
// the disk, as the save leaves them). The three take turns going first, round by round, in the same run. Prints,
// per size, files/s of each (median), the ratios of the rounds (median and worst) and the peak memory.
//
// cp and sync run as processes: their start-up (about a millisecond each) counts against them, which is small
// beside the copies. sync -f flushes whatever else waits for that file system too, as a machine shared with
// others has: its rounds vary the more for it.
#include "BenchStats.h"
#include "RunTool.h"
#include "images/ops/ServerSave.h"
#include "platform/Database.h"
#include "support/DicomPeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSizes[] = {50, 500, 2000};
// Disk writes vary from run to run: several alternating rounds, their median and worst.
constexpr int kRounds = 7;

struct Run {
    double seconds = 0;
    int stored = 0;
};

Run ourSave(platform::Database& db, const QStringList& files, const QString& root, const QString& transNo)
{
    QDir().mkpath(root + "/images");
    QElapsedTimer timer;
    timer.start();
    const PreparedFolder prepared =
        PrepareServerFolder({root, QStringLiteral("images"), QStringLiteral("US"), transNo, QDate::currentDate()});
    if (!prepared.refusal.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(prepared.refusal));
        return {};
    }
    const FileRecord record {
        transNo, root, QStringLiteral("images/US"), QStringLiteral("bench"), QStringLiteral("1001")};
    QVector<FileToSave> toSave;
    for (const QString& file : files)
        toSave.push_back({file, QFileInfo(file).fileName()});
    if (const QString failure = SaveImgVid(db, record, prepared.paths, toSave); !failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return {};
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    return {seconds, int(QDir(prepared.paths.strServerDir).entryList(QDir::Files).size())};
}

// cp, and with durable, sync -f of the folder's file system after it.
Run cpSave(const QStringList& files, const QString& folder, bool durable)
{
    QDir().mkpath(folder);
    QElapsedTimer timer;
    timer.start();
    runTool(QStringLiteral("cp"), files + QStringList {folder});
    if (durable)
        runTool(QStringLiteral("sync"), {QStringLiteral("-f"), folder});
    return {timer.nsecsElapsed() / 1e9, int(QDir(folder).entryList(QDir::Files).size())};
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    platform::DbConfig config;
    config.folder = dir.filePath(QStringLiteral("db"));
    QString error;
    const auto db = platform::Database::open(config, &error);
    if (!db) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    std::printf("Secondary Capture files (256x256, 8 bit) into the image server folder; %d rounds each\n", kRounds);
    std::printf("%6s %13s %11s %13s %17s %17s %15s %9s\n", "files", "save files/s", "cp files/s",
        "cp+sync f/s", "vs cp+sync median", "vs cp+sync worst", "vs cp median", "peak MiB");
    QStringList files;
    int study = 0;
    for (const int size : kSizes) {
        for (int i = int(files.size()); i < size; ++i) {
            const QString path = dir.filePath(QStringLiteral("pacstemp/sc%1.dcm").arg(i, 4, 10, QLatin1Char('0')));
            QDir().mkpath(QFileInfo(path).path());
            if (peers::writeSecondaryCapture(path, peers::ImageSyntax::ExplicitLittle, i, 256).isEmpty()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            files << path;
        }
        std::vector<double> ours, plain, synced, toSynced, toPlain;
        for (int round = 0; round < kRounds; ++round) {
            const QString tag = QStringLiteral("%1-%2").arg(size).arg(round);
            Run save, cp, cpSync;
            // Each side goes first in turn: the first of a round may find the disk in another state.
            for (int turn = 0; turn < 3; ++turn) {
                switch ((round + turn) % 3) {
                case 0:
                    save = ourSave(*db, files, dir.filePath("server" + tag), QString::number(++study));
                    break;
                case 1:
                    cp = cpSave(files, dir.filePath("cp" + tag), false);
                    break;
                default:
                    cpSync = cpSave(files, dir.filePath("cpsync" + tag), true);
                }
            }
            if (save.stored != size || cp.stored != size || cpSync.stored != size) {
                std::fprintf(stderr, "stored: ours %d, cp %d, cp+sync %d of %d\n", save.stored, cp.stored,
                    cpSync.stored, size);
                return 1;
            }
            ours.push_back(size / save.seconds);
            plain.push_back(size / cp.seconds);
            synced.push_back(size / cpSync.seconds);
            toSynced.push_back(cpSync.seconds / save.seconds);
            toPlain.push_back(cp.seconds / save.seconds);
            for (const char* copy : {"server", "cp", "cpsync"})
                QDir(dir.filePath(copy + tag)).removeRecursively();
        }
        std::printf("%6d %13.1f %11.1f %13.1f %17.2f %17.2f %15.2f %9.1f\n", size, median(ours), median(plain),
            median(synced), median(toSynced), *std::min_element(toSynced.begin(), toSynced.end()), median(toPlain),
            peakKilobytes() / 1024.0);
    }
    std::printf(
        "target: ratio median against cp + sync -f >= 0.90 at 500 and 2000 files (the same files on the disk)\n");
    return 0;
}
