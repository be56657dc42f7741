// Clip encoding of a file through the program's pipeline (ClipEncoder: decodebin, videoconvert, a queue of two
// pictures, jpegenc, avimux, then the read-back of the finished clip and its durable rename) against gst-launch-1.0
// running that same pipeline, element for element and setting for setting, on the same input, in alternating rounds
// of the same run: 300 frames at 1280x720 and at 1920x1080, each side writing a new file. Both are timed as whole
// processes from start to exit, start-up included: the program's encode runs in a child of this benchmark (itself,
// started with a mode of its own), exactly as gst-launch-1.0 is started and waited for. The program must leave a
// finished clip on the disk under its name, so gst-launch-1.0 writes under a hidden name too and its timed span ends
// once its file has had the same durable rename (flush, rename, flush of the folder). Prints per size frames per
// second of each (median), the ratio of the rounds (median and worst; target >= 0.95) and the peak memory of each
// process. Then live clips of the test pattern at 30 fps with and without its sound: frames dropped (target 0) and
// the processor time of the clip with sound against the one without (target <= 1.1).
#include "BenchStats.h"
#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"
#include "platform/ClipEncoder.h"
#include "platform/DurableFiles.h"
#include "platform/SoundInputs.h"
#include "support/DemuxedClip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kFrames = 300;
constexpr int kRounds = 9;
// The child's mode: encode the file named next into the file named after it, the way the capture window does.
constexpr const char* kEncodeMode = "--encode-file";

struct Run {
    double seconds = -1;
    long peakKilobytes = 0;
};

// Starts the program with its arguments and waits for it, then runs finish (a step the timed span includes); its time
// from start to the end of finish and its peak memory, or a negative time when either failed.
Run runProcess(const std::vector<QByteArray>& command, const std::function<bool()>& finish = {})
{
    std::vector<char*> args;
    for (const QByteArray& a : command)
        args.push_back(const_cast<char*>(a.constData()));
    args.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return {};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || (finish && !finish()))
        return {};
    const double seconds = timer.nsecsElapsed() / 1e9;
    return {seconds, usage.ru_maxrss};
}

Run launch(const QString& pipeline, const std::function<bool()>& finish = {})
{
    std::vector<QByteArray> command {"gst-launch-1.0", "-q"};
    for (const QString& part : pipeline.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        command.push_back(part.toLocal8Bit());
    return runProcess(command, finish);
}

Run encodeWithProgram(const QString& input, const QString& output)
{
    return runProcess({QCoreApplication::applicationFilePath().toLocal8Bit(), kEncodeMode, input.toLocal8Bit(),
        output.toLocal8Bit()});
}

Run encodeWithLaunch(const QString& input, const QString& output)
{
    const QString partial = platform::partialNameFor(output);
    return launch(QStringLiteral("filesrc location=%1 ! decodebin ! videoconvert ! "
                                 "queue max-size-buffers=2 max-size-bytes=0 max-size-time=0 ! jpegenc quality=75 ! "
                                 "avimux ! filesink location=%2 sync=false")
                      .arg(input, partial),
        [&] { return platform::renameDurably(partial, output).isEmpty(); });
}

// The child: the capture window's file encode, to the file's end.
int encodeFile(const QString& input, const QString& output)
{
    platform::ClipEncoder encoder;
    QEventLoop loop;
    QObject::connect(&encoder, &platform::ClipEncoder::finished, [&](int code, const QString& error) {
        if (code != 0)
            std::fprintf(stderr, "%s\n", qPrintable(error));
        loop.exit(code);
    });
    if (const QString error = encoder.startFile(input, output, {}); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Sleeps between events, as the capture window's loop does.
    return loop.exec();
}

struct LiveRun {
    double cpuSeconds = -1; // of this process while the clip is recorded and finished
    double finishSeconds = -1; // from "Stop" to the finished file
    qint64 dropped = -1;
    qint64 soundMs = 0;
    qint64 pictureMs = 0;
};

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A live clip of the running test pattern for the given time, as the capture window records it.
LiveRun recordLive(platform::CaptureSession& session, const QString& path, bool sound, int milliseconds)
{
    platform::ClipOptions options;
    if (sound) {
        options.soundInput = platform::soundInputOf(platform::kTestPatternDevice);
        options.soundFormat = {44100, 16, 2};
        options.interleaveFrames = 1;
    }
    platform::ClipEncoder encoder;
    QEventLoop loop;
    QObject::connect(&encoder, &platform::ClipEncoder::finished, &loop, &QEventLoop::quit);
    LiveRun run;
    const double cpuAtStart = cpuSeconds();
    if (const QString error = encoder.startLive(session, path, options); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return run;
    }
    QElapsedTimer stopping;
    QTimer::singleShot(milliseconds, &encoder, [&] {
        stopping.start();
        encoder.stop();
    });
    loop.exec();
    run.finishSeconds = stopping.nsecsElapsed() / 1e9;
    run.cpuSeconds = cpuSeconds() - cpuAtStart;
    const ClipFacts facts = readClip(path);
    // The frames' own time stamps span the clip: every 1/30 s of it should hold a frame.
    const qint64 expected = std::llround(facts.durationMs * 30 / 1000.0);
    run.dropped = std::max<qint64>(0, expected - facts.frames);
    run.soundMs = facts.audioMs();
    run.pictureMs = facts.frames * 1000 / 30;
    return run;
}

// Live clips of the test pattern at 1280x720, 30 fps, with and without its sound in alternating rounds: frames
// dropped (target 0) and the process's processor time with sound against without (target ratio <= 1.1).
int liveClips(const QTemporaryDir& dir)
{
    platform::CaptureSession session;
    session.setDevice(platform::kTestPatternDevice);
    session.setFormat(platform::VideoFormat {platform::VideoFormat::kRaw, "I420", 1280, 720, 30, 1});
    if (const QString error = session.start(); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    constexpr int kLiveRounds = 5;
    constexpr int kLiveMs = 6000;
    std::vector<double> silentCpu, soundCpu, ratios, silentFinish, soundFinish;
    qint64 silentDropped = 0;
    qint64 soundDropped = 0;
    qint64 worstSoundGapMs = 0;
    for (int round = 0; round < kLiveRounds; ++round) {
        LiveRun silent, withSound;
        // Each goes first in every other round.
        for (int i = 0; i < 2; ++i) {
            const bool sound = (round + i) % 2 == 1;
            const QString path = dir.filePath(sound ? "sound.avi" : "silent.avi");
            QFile::remove(path);
            (sound ? withSound : silent) = recordLive(session, path, sound, kLiveMs);
        }
        if (silent.cpuSeconds < 0 || withSound.cpuSeconds < 0)
            return 1;
        silentCpu.push_back(silent.cpuSeconds);
        soundCpu.push_back(withSound.cpuSeconds);
        ratios.push_back(withSound.cpuSeconds / silent.cpuSeconds);
        silentFinish.push_back(silent.finishSeconds);
        soundFinish.push_back(withSound.finishSeconds);
        silentDropped += silent.dropped;
        soundDropped += withSound.dropped;
        worstSoundGapMs = std::max(worstSoundGapMs, std::abs(withSound.soundMs - withSound.pictureMs));
    }
    std::printf("live 1280x720 at 30 fps, %d rounds of %d s each without and with sound (44.1 KHz, 16 bit, stereo)\n",
        kLiveRounds, kLiveMs / 1000);
    std::printf("%10s %12s %12s %15s %10s\n", "", "cpu s", "finish s", "frames dropped", "");
    std::printf("%10s %12.2f %12.3f %15lld\n", "silent", median(silentCpu), median(silentFinish),
        static_cast<long long>(silentDropped));
    std::printf("%10s %12.2f %12.3f %15lld\n", "sound", median(soundCpu), median(soundFinish),
        static_cast<long long>(soundDropped));
    std::printf("cpu with sound / without: median %.3f, worst %.3f (target <= 1.1); frames dropped target 0; "
                "sound against pictures at most %lld ms apart\n",
        median(ratios), *std::max_element(ratios.begin(), ratios.end()), static_cast<long long>(worstSoundGapMs));
    return 0;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], kEncodeMode) == 0)
        return encodeFile(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QTemporaryDir dir;
    std::printf("%d frames of Motion JPEG re-encoded into AVI, each a whole process; %d alternating rounds\n", kFrames,
        kRounds);
    std::printf("%10s %12s %12s %13s %12s %13s %13s %8s\n", "size", "program fps", "launch fps", "ratio median",
        "ratio worst", "program MiB", "launch MiB", "frames");
    const std::pair<int, int> sizes[] = {{1280, 720}, {1920, 1080}};
    for (const auto& [width, height] : sizes) {
        const QString input = dir.filePath(QStringLiteral("in%1.avi").arg(width));
        if (launch(QStringLiteral("videotestsrc num-buffers=%1 pattern=ball ! video/x-raw,width=%2,height=%3,"
                                  "framerate=30/1 ! jpegenc quality=90 ! avimux ! filesink location=%4")
                       .arg(kFrames)
                       .arg(width)
                       .arg(height)
                       .arg(input))
                .seconds
            < 0) {
            std::fprintf(stderr, "the input clip could not be made\n");
            return 1;
        }
        std::vector<double> ours, theirs, ratios;
        long ourPeak = 0;
        long theirPeak = 0;
        for (int round = 0; round < kRounds; ++round) {
            // Each goes first in every other round, so a warm cache or a busy moment favours neither.
            Run program, reference;
            // Each writes a new file, as a recording does, not over the last round's.
            QFile::remove(dir.filePath("program.avi"));
            QFile::remove(dir.filePath("launch.avi"));
            if (round % 2 == 0) {
                program = encodeWithProgram(input, dir.filePath("program.avi"));
                reference = encodeWithLaunch(input, dir.filePath("launch.avi"));
            } else {
                reference = encodeWithLaunch(input, dir.filePath("launch.avi"));
                program = encodeWithProgram(input, dir.filePath("program.avi"));
            }
            if (program.seconds < 0 || reference.seconds < 0) {
                std::fprintf(stderr, "an encode failed\n");
                return 1;
            }
            ours.push_back(kFrames / program.seconds);
            theirs.push_back(kFrames / reference.seconds);
            ratios.push_back(reference.seconds / program.seconds);
            ourPeak = std::max(ourPeak, program.peakKilobytes);
            theirPeak = std::max(theirPeak, reference.peakKilobytes);
        }
        const qint64 written = readClip(dir.filePath("program.avi")).frames;
        std::printf("%4dx%-5d %12.1f %12.1f %13.2f %12.2f %13.1f %13.1f %8lld\n", width, height, median(ours),
            median(theirs), median(ratios), *std::min_element(ratios.begin(), ratios.end()), ourPeak / 1024.0,
            theirPeak / 1024.0, static_cast<long long>(written));
    }
    std::printf("target: ratio median >= 0.95 at both sizes\n");
    return liveClips(dir);
}
