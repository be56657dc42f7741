// Sends the same small Secondary Capture images to storescp on loopback with the image list's send (SendStudy, run
// in a child process of this program), with the viewer's "Dicom Send All" (SendAllImages on the images read into
// the viewer, in another child) and with DCMTK's storescu, and compares images/s. All are timed the same way, as
// whole processes from start to exit, in rounds that take turns; each gets its own storescp per run. Each round
// also sends the first image alone with every sender: the per-image rate, (n - 1) images over the time beyond that
// one-image run, leaves out what every run pays once (process start-up, the association).
#include "BenchStats.h"
#include "core/ops/Log.h"
#include "core/ops/OpenStudy.h"
#include "images/ops/LoadViewerImages.h"
#include "images/ops/StudySend.h"
#include "viewer/ops/ViewerImages.h"
#include "viewer/ops/ViewerSend.h"
#include "support/DicomPeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The children's modes: send the files that follow to the node and exit 0 when every one was stored.
constexpr const char* kSendMode = "--send-child";
constexpr const char* kViewerSendMode = "--viewer-send-child";
// Only reads the files into the viewer: what of the viewer's time is not its send.
constexpr const char* kViewerReadMode = "--viewer-read-child";
constexpr int kSizes[] = {50, 500, 2000};
constexpr int kRounds = 7;
const char* const kCallingAe = "LOCAL";
const char* const kCalledAe = "STORESCP";

// The log window's part: lines the user would read; the last one tells whether the send completed, and all of
// them are shown when it did not.
class LastLine : public Log {
public:
    ~LastLine() override
    {
        if (last != QLatin1String("Send Complete."))
            std::fprintf(stderr, "%s\n", qPrintable(lines.join(QLatin1Char('\n'))));
    }
    void LogMessage(const QString& text) override
    {
        last = text;
        lines << text;
    }
    QString last;
    QStringList lines;
};

// The image list's rows of the files from argv[4] on.
std::vector<ImageListFile> imageRows(int argc, char** argv)
{
    std::vector<ImageListFile> rows;
    for (int i = 4; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        rows.push_back({QStringLiteral("Image"), path.section(QLatin1Char('/'), -1), path});
    }
    return rows;
}

// argv: kSendMode host port file...
int sendAsTheImageListDoes(int argc, char** argv)
{
    const platform::DicomNode node {QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
        QString::fromLatin1(kCallingAe), QString::fromLatin1(kCalledAe)};
    const std::vector<ImageListFile> rows = imageRows(argc, argv);
    std::optional<OpenStudy> study = OpenStudy {};
    study->transNo = QStringLiteral("1");
    study->studyUid = QStringLiteral("1.2.3.4");
    study->seriesUid = QStringLiteral("1.2.3.4.1");
    study->seriesNumber = QStringLiteral("1");
    LastLine log;
    SendStudy(node, rows, study, QStringLiteral("Bench Imaging"), log);
    return log.last == QLatin1String("Send Complete.") ? 0 : 1;
}

// argv: kViewerSendMode or kViewerReadMode, host, port, file...; the images are read into the viewer first, as
// the image list's "Open" does.
int sendAsTheViewerDoes(int argc, char** argv)
{
    DicomOptions options;
    options.storageNode = QString::fromLocal8Bit(argv[2]);
    options.storagePort = QString::fromLocal8Bit(argv[3]);
    options.callingAE = QString::fromLatin1(kCallingAe);
    options.storageAE = QString::fromLatin1(kCalledAe);
    ViewerImages images;
    if (const QStringList problems = LoadViewerImages(images, imageRows(argc, argv)); !problems.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problems.join(QLatin1Char('\n'))));
        return 1;
    }
    if (std::strcmp(argv[1], kViewerReadMode) == 0)
        return 0;
    LastLine log;
    const ViewerSendOutcome outcome = SendAllImages(options, images, log);
    if (!outcome.message.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(outcome.message));
    return log.last == QLatin1String("Send Complete.") ? 0 : 1;
}

struct Run {
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

// Starts the timed programs: a process forked before this one grew, since Linux counts the memory of the process
// that calls exec into the new program's peak. Each request is the program and its arguments, NUL-separated; each
// answer a Run.
class Launcher {
public:
    bool start()
    {
        int requests[2], answers[2];
        if (pipe2(requests, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0)
            return false;
        m_pid = fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            close(requests[1]);
            close(answers[0]);
            serve(requests[0], answers[1]);
            _exit(0);
        }
        close(requests[0]);
        close(answers[1]);
        m_requests = requests[1];
        m_answers = answers[0];
        return true;
    }

    ~Launcher()
    {
        if (m_pid <= 0)
            return;
        close(m_requests);
        close(m_answers);
        waitpid(m_pid, nullptr, 0);
    }

    Run run(const std::vector<std::string>& arguments) const
    {
        std::string request;
        for (const std::string& argument : arguments)
            request.append(argument).push_back('\0');
        const auto size = static_cast<uint32_t>(request.size());
        Run run;
        if (!writeAll(m_requests, &size, sizeof size) || !writeAll(m_requests, request.data(), size)
            || !readAll(m_answers, &run, sizeof run))
            std::fprintf(stderr, "the launcher is gone\n");
        return run;
    }

private:
    static bool writeAll(int fd, const void* data, size_t size)
    {
        for (auto* bytes = static_cast<const char*>(data); size > 0;) {
            const ssize_t written = write(fd, bytes, size);
            if (written <= 0)
                return false;
            bytes += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }

    static bool readAll(int fd, void* data, size_t size)
    {
        for (auto* bytes = static_cast<char*>(data); size > 0;) {
            const ssize_t got = read(fd, bytes, size);
            if (got <= 0)
                return false;
            bytes += got;
            size -= static_cast<size_t>(got);
        }
        return true;
    }

    // Runs each requested program to its end: wall time from fork to exit, and its peak memory.
    static void serve(int requests, int answers)
    {
        uint32_t size = 0;
        while (readAll(requests, &size, sizeof size)) {
            std::string request(size, '\0');
            if (!readAll(requests, request.data(), size))
                return;
            std::vector<char*> argv;
            for (size_t at = 0; at < request.size(); at = request.find('\0', at) + 1)
                argv.push_back(&request[at]);
            argv.push_back(nullptr);
            Run run;
            const auto start = std::chrono::steady_clock::now();
            const pid_t pid = fork();
            if (pid == 0) {
                execvp(argv[0], argv.data());
                _exit(127);
            }
            int status = 0;
            rusage usage {};
            if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
                run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                run.peakKb = usage.ru_maxrss;
                run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
                if (!run.ok)
                    std::fprintf(stderr, "%s ended with status %d\n", argv[0], status);
            }
            if (!writeAll(answers, &run, sizeof run))
                return;
        }
    }

    pid_t m_pid = 0;
    int m_requests = -1;
    int m_answers = -1;
};

enum class Sender { ImageList, Viewer, Storescu, ViewerReadOnly };
const char* const kSenderNames[] = {"image list", "viewer", "storescu", "viewer read"};
constexpr int kSenders = 4;

// One send of files to a storescp of its own; fails the run unless every file arrived (none for the viewer's
// read alone).
Run sendOnce(
    const Launcher& launcher, Sender sender, const std::string& self, const QStringList& files, const QString& folder)
{
    QDir().mkpath(folder);
    QString error;
    const auto peer = peers::startStorescp(folder, {}, &error);
    if (!peer) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return {};
    }
    const std::string port = std::to_string(peer->port());
    std::vector<std::string> arguments;
    if (sender == Sender::ImageList)
        arguments = {self, kSendMode, "127.0.0.1", port};
    else if (sender == Sender::Viewer)
        arguments = {self, kViewerSendMode, "127.0.0.1", port};
    else if (sender == Sender::ViewerReadOnly)
        arguments = {self, kViewerReadMode, "127.0.0.1", port};
    else
        arguments = {"storescu", "--required", "-aet", kCallingAe, "-aec", kCalledAe, "127.0.0.1", port};
    for (const QString& file : files)
        arguments.push_back(file.toStdString());
    Run run = launcher.run(arguments);
    const auto arrived = QDir(folder).entryList(QDir::Files).size();
    if (arrived != (sender == Sender::ViewerReadOnly ? 0 : files.size())) {
        std::fprintf(stderr, "%s: %lld of %lld files arrived\n", kSenderNames[int(sender)],
            static_cast<long long>(arrived), static_cast<long long>(files.size()));
        run.ok = false;
    }
    QDir(folder).removeRecursively();
    return run;
}

}

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], kSendMode) == 0)
        return sendAsTheImageListDoes(argc, argv);
    if (argc >= 4 && (std::strcmp(argv[1], kViewerSendMode) == 0 || std::strcmp(argv[1], kViewerReadMode) == 0))
        return sendAsTheViewerDoes(argc, argv);

    // storescu turns Nagle's algorithm off through this variable; our send turns it off itself.
    setenv("TCP_NODELAY", "1", 1);
    Launcher launcher;
    if (!launcher.start())
        return 1;
    QCoreApplication app(argc, argv);
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < *std::max_element(std::begin(kSizes), std::end(kSizes)); ++i) {
        const QString path = dir.filePath(QStringLiteral("sc%1.dcm").arg(i, 4, 10, QLatin1Char('0')));
        if (peers::writeSecondaryCapture(path, peers::ImageSyntax::ExplicitLittle, i, 256).isEmpty()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        files << path;
    }

    std::printf("Secondary Capture images (256x256, 8 bit) to storescp on loopback, one association, every sender\n"
                "timed as a process from start to exit; ratio = images/s / storescu's, %d rounds taking turns\n",
        kRounds);
    const QString received = dir.filePath(QStringLiteral("received"));
    const Sender ours[] = {Sender::ImageList, Sender::Viewer, Sender::ViewerReadOnly};
    for (const int size : kSizes) {
        const QStringList sent = files.mid(0, size);
        struct Series {
            std::vector<double> rates, ratios, perImageRates, perImageRatios;
            long peakKb = 0;
        } series[kSenders];
        for (int round = 0; round < kRounds; ++round) {
            // The first of a round may find the disk cache or the machine in another state: each goes first in turn.
            Run runs[kSenders], single[kSenders];
            for (int turn = 0; turn < kSenders; ++turn) {
                const auto sender = Sender((round + turn) % kSenders);
                runs[int(sender)] = sendOnce(launcher, sender, self, sent, received);
                single[int(sender)] = sendOnce(launcher, sender, self, sent.mid(0, 1), received);
                if (!runs[int(sender)].ok || !single[int(sender)].ok)
                    return 1;
            }
            // A round where a busy machine made the one-image run as long as the whole gives no per-image figure.
            const auto beyondOne = [&](int sender) { return runs[sender].seconds - single[sender].seconds; };
            const double theirBeyond = beyondOne(int(Sender::Storescu));
            for (int sender = 0; sender < kSenders; ++sender) {
                series[sender].rates.push_back(size / runs[sender].seconds);
                series[sender].ratios.push_back(runs[int(Sender::Storescu)].seconds / runs[sender].seconds);
                if (beyondOne(sender) > 0 && theirBeyond > 0) {
                    series[sender].perImageRates.push_back((size - 1) / beyondOne(sender));
                    series[sender].perImageRatios.push_back(theirBeyond / beyondOne(sender));
                }
                series[sender].peakKb = std::max(series[sender].peakKb, runs[sender].peakKb);
            }
        }
        const Series& theirs = series[int(Sender::Storescu)];
        for (const Sender sender : ours) {
            const Series& our = series[int(sender)];
            std::printf("%5d files, %-11s: ratio median %.2f worst %.2f | %7.1f images/s, peak %6.1f MB | storescu "
                        "%7.1f images/s, peak %6.1f MB\n",
                size, kSenderNames[int(sender)], median(our.ratios),
                *std::min_element(our.ratios.begin(), our.ratios.end()), median(our.rates), our.peakKb / 1024.0,
                median(theirs.rates), theirs.peakKb / 1024.0);
            if (sender != Sender::ViewerReadOnly && !our.perImageRatios.empty())
                std::printf("%5s        %-11s  per image, start-up apart: ratio median %.2f worst %.2f | %7.1f "
                            "images/s | storescu %7.1f images/s (%zu rounds)\n",
                    "", "", median(our.perImageRatios),
                    *std::min_element(our.perImageRatios.begin(), our.perImageRatios.end()),
                    median(our.perImageRates), median(theirs.perImageRates), our.perImageRatios.size());
        }
        std::fflush(stdout);
    }
    std::printf("target: median ratio >= 1.20 at 500 and 2000 files for the image list and the viewer;\n"
                "\"viewer read\" only reads the files into the viewer, which its send then sends from memory\n");
    return 0;
}
