// Saves the same 500 small Secondary Capture files into an image server folder twice: once through the image
// list's save (folder levels, a copy under a temporary name renamed when complete, one tblFile row per file in an
// embedded database) and once with cp into a plain folder, and compares files/s.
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

namespace {

constexpr int kFiles = 500;
// Disk writes vary from run to run: each way gets a few alternating rounds and its best one counts.
constexpr int kRounds = 3;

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
    if (!prepared.refusal.isEmpty() || !prepared.failures.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(prepared.refusal + prepared.failures.join('\n')));
        return {};
    }
    const FileRecord record{transNo, root, QStringLiteral("images/US"), QStringLiteral("bench"),
                            QStringLiteral("1001")};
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
    cp.start(QStringLiteral("cp"), files + QStringList{folder});
    cp.waitForFinished(-1);
    Run run{timer.nsecsElapsed() / 1e9, int(QDir(folder).entryList(QDir::Files).size())};
    if (cp.exitCode() != 0)
        std::fprintf(stderr, "cp: %s\n", cp.readAll().constData());
    return run;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QStringList files;
    QDir().mkpath(dir.filePath(QStringLiteral("pacstemp")));
    for (int i = 0; i < kFiles; ++i) {
        const QString path = dir.filePath(QStringLiteral("pacstemp/sc%1.dcm").arg(i, 3, 10, QLatin1Char('0')));
        if (peers::writeSecondaryCapture(path, peers::ImageSyntax::ExplicitLittle, i, 256).isEmpty()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        files << path;
    }
    platform::DbConfig config;
    config.folder = dir.filePath(QStringLiteral("db"));
    QString error;
    const auto db = platform::Database::open(config, &error);
    if (!db) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    double oursRate = 0;
    double cpRate = 0;
    for (int round = 0; round < kRounds; ++round) {
        const QString suffix = QString::number(round);
        const Run ours = ourSave(*db, files, dir.filePath(QStringLiteral("server") + suffix), QStringLiteral("88") + suffix);
        const Run theirs = cpSave(files, dir.filePath(QStringLiteral("cp") + suffix));
        if (ours.stored != kFiles || theirs.stored != kFiles) {
            std::fprintf(stderr, "stored: ours %d, cp %d of %d\n", ours.stored, theirs.stored, kFiles);
            return 1;
        }
        oursRate = std::max(oursRate, kFiles / ours.seconds);
        cpRate = std::max(cpRate, kFiles / theirs.seconds);
    }
    std::printf("%d Secondary Capture files (256x256, 8 bit) into the image server folder\n", kFiles);
    std::printf("save: %8.1f files/s (best of %d; copy, rename and tblFile row on SQLite)\n", oursRate, kRounds);
    std::printf("cp:   %8.1f files/s (best of %d)\n", cpRate, kRounds);
    std::printf("ratio: %7.2f (target >= 0.80)\n", oursRate / cpRate);
    return 0;
}
