// Sends the same 500 small Secondary Capture images to storescp on loopback twice: once with our storage
// client and once with DCMTK's storescu (Nagle off, proposing the files' own syntax), and compares images/s.
#include "platform/StorageScu.h"
#include "support/DicomPeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kImages = 500;
// Disk writes of the receiving storescp vary from run to run: each sender gets a few alternating rounds and
// its best one counts.
constexpr int kRounds = 3;

struct Run {
    double seconds = 0;
    int arrived = 0;
};

// One storescp per sender, so each run's arrivals can be counted.
std::unique_ptr<peers::PeerProcess> storescp(const QString& folder)
{
    QDir().mkpath(folder);
    QString error;
    auto peer = peers::startStorescp(folder, {}, &error);
    if (!peer)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return peer;
}

Run ourSend(const QStringList& files, const QString& folder)
{
    auto peer = storescp(folder);
    if (!peer)
        return {};
    const platform::DicomNode node{QStringLiteral("127.0.0.1"), QString::number(peer->port()),
                                   QStringLiteral("LOCAL"), QStringLiteral("STORESCP")};
    QElapsedTimer timer;
    timer.start();
    const platform::StoreResult result = platform::StorageScu(node).send(files);
    Run run{timer.nsecsElapsed() / 1e9, static_cast<int>(QDir(folder).entryList(QDir::Files).size())};
    if (!result.allStored())
        std::fprintf(stderr, "our send: %d of %d not stored %s\n", result.failedCount(), kImages,
                     qPrintable(result.error));
    return run;
}

Run storescuSend(const QStringList& files, const QString& folder)
{
    auto peer = storescp(folder);
    if (!peer)
        return {};
    QProcess storescu;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TCP_NODELAY"), QStringLiteral("1"));
    storescu.setProcessEnvironment(environment);
    storescu.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    storescu.start(QStringLiteral("storescu"),
                   QStringList{QStringLiteral("--required"), QStringLiteral("-aet"), QStringLiteral("LOCAL"),
                               QStringLiteral("-aec"), QStringLiteral("STORESCP"), QStringLiteral("127.0.0.1"),
                               QString::number(peer->port())} +
                       files);
    storescu.waitForFinished(-1);
    Run run{timer.nsecsElapsed() / 1e9, static_cast<int>(QDir(folder).entryList(QDir::Files).size())};
    if (storescu.exitCode() != 0)
        std::fprintf(stderr, "storescu: %s\n", storescu.readAll().constData());
    return run;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < kImages; ++i) {
        const QString path = dir.filePath(QStringLiteral("sc%1.dcm").arg(i, 3, 10, QLatin1Char('0')));
        if (peers::writeSecondaryCapture(path, peers::ImageSyntax::ExplicitLittle, i, 256).isEmpty()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        files << path;
    }

    double oursRate = 0;
    double theirRate = 0;
    for (int round = 0; round < kRounds; ++round) {
        const QString suffix = QString::number(round);
        const Run ours = ourSend(files, dir.filePath(QStringLiteral("ours") + suffix));
        const Run theirs = storescuSend(files, dir.filePath(QStringLiteral("storescu") + suffix));
        if (ours.arrived != kImages || theirs.arrived != kImages) {
            std::fprintf(stderr, "arrived: ours %d, storescu %d of %d\n", ours.arrived, theirs.arrived, kImages);
            return 1;
        }
        oursRate = std::max(oursRate, kImages / ours.seconds);
        theirRate = std::max(theirRate, kImages / theirs.seconds);
    }
    std::printf("%d Secondary Capture images (256x256, 8 bit) to storescp on loopback\n", kImages);
    std::printf("StorageScu: %8.1f images/s (best of %d)\n", oursRate, kRounds);
    std::printf("storescu:   %8.1f images/s (best of %d)\n", theirRate, kRounds);
    std::printf("ratio:      %8.2f (target >= 0.90)\n", oursRate / theirRate);
    return 0;
}
