// Saves 50, 500 and 2,000 small Secondary Capture files into an image server folder: through the image list's save
// (folder levels, a complete copy under its own name, one tblFile row per file in an embedded database, one
// transaction for the pass) and with cp into a plain folder, in alternating rounds of the same run. Prints, per
// size, files/s of each (median), the ratio of the rounds (median and worst) and the peak memory.
//
// cp runs as a process: its start-up (about a millisecond) counts against it, which is small beside the copies.
#include "BenchStats.h"
#include "images/ops/ServerSave.h"
#include "platform/Database.h"
#include "support/DicomPeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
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
    if (const QString failure = SaveFiles(db, record, prepared.paths, toSave); !failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return {};
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    return {seconds, int(QDir(prepared.paths.strServerDir).entryList(QDir::Files).size())};
}

Run cpSave(const QStringList& files, const QString& folder)
{
    QDir().mkpath(folder);
    QProcess cp;
    cp.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    cp.start(QStringLiteral("cp"), files + QStringList {folder});
    cp.waitForFinished(-1);
    Run run {timer.nsecsElapsed() / 1e9, int(QDir(folder).entryList(QDir::Files).size())};
    if (cp.exitCode() != 0)
        std::fprintf(stderr, "cp: %s\n", cp.readAll().constData());
    return run;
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
    std::printf("%6s %14s %14s %14s %14s %12s\n", "files", "save files/s", "cp files/s", "ratio median", "ratio worst",
        "peak MiB");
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
        std::vector<double> ours, theirs, ratios;
        for (int round = 0; round < kRounds; ++round) {
            const QString tag = QStringLiteral("%1-%2").arg(size).arg(round);
            const Run save = ourSave(*db, files, dir.filePath("server" + tag), QString::number(++study));
            const Run cp = cpSave(files, dir.filePath("cp" + tag));
            if (save.stored != size || cp.stored != size) {
                std::fprintf(stderr, "stored: ours %d, cp %d of %d\n", save.stored, cp.stored, size);
                return 1;
            }
            ours.push_back(size / save.seconds);
            theirs.push_back(size / cp.seconds);
            ratios.push_back(cp.seconds / save.seconds);
            QDir(dir.filePath("server" + tag)).removeRecursively();
            QDir(dir.filePath("cp" + tag)).removeRecursively();
        }
        std::printf("%6d %14.1f %14.1f %14.2f %14.2f %12.1f\n", size, median(ours), median(theirs), median(ratios),
            *std::min_element(ratios.begin(), ratios.end()), peakKilobytes() / 1024.0);
    }
    std::printf("target: ratio median >= 0.90 at 2000 files\n");
    return 0;
}
