// Clip encoding through the program's pipeline (ClipEncoder: decodebin, videoconvert, jpegenc, avimux) against
// gst-launch-1.0 running the same elements on the same input in the same run: 300 frames at 1280x720 and at
// 1920x1080, frames per second of each and their ratio (target >= 0.95). Then a live clip of the test pattern at
// 30 fps for 10 s: frames dropped (target 0).
#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"
#include "platform/ClipEncoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kFrames = 300;

bool launch(const QString& pipeline)
{
    QProcess p;
    p.start("gst-launch-1.0", QStringList {"-q"} + QProcess::splitCommand(pipeline));
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs the program's encoder to the file's end; seconds taken, or a negative number on failure.
double encodeWithProgram(const QString& input, const QString& output)
{
    platform::ClipEncoder encoder;
    bool done = false;
    int exitCode = -1;
    QObject::connect(&encoder, &platform::ClipEncoder::finished, [&](int code, const QString& error) {
        exitCode = code;
        done = true;
        if (code != 0)
            std::fprintf(stderr, "%s\n", qPrintable(error));
    });
    QElapsedTimer timer;
    timer.start();
    if (!encoder.startFile(input, output, {}).isEmpty())
        return -1;
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return exitCode == 0 ? timer.nsecsElapsed() / 1e9 : -1;
}

double encodeWithLaunch(const QString& input, const QString& output)
{
    QElapsedTimer timer;
    timer.start();
    const bool ok = launch(QStringLiteral("filesrc location=%1 ! decodebin ! videoconvert ! jpegenc quality=75 ! "
                                          "avimux ! filesink location=%2 sync=false")
                               .arg(input, output));
    return ok ? timer.nsecsElapsed() / 1e9 : -1;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::pair<int, int> sizes[] = {{1280, 720}, {1920, 1080}};
    for (const auto& [width, height] : sizes) {
        const QString input = dir.filePath(QStringLiteral("in%1.avi").arg(width));
        if (!launch(QStringLiteral("videotestsrc num-buffers=%1 pattern=ball ! video/x-raw,width=%2,height=%3,"
                                   "framerate=30/1 ! jpegenc quality=90 ! avimux ! filesink location=%4")
                        .arg(kFrames)
                        .arg(width)
                        .arg(height)
                        .arg(input))) {
            std::fprintf(stderr, "the input clip could not be made\n");
            return 1;
        }
        // Each runs twice in turn; the better run of each counts, so a warm cache favours neither.
        double program = 1e9;
        double reference = 1e9;
        for (int round = 0; round < 2; ++round) {
            const double p = encodeWithProgram(input, dir.filePath("program.avi"));
            const double r = encodeWithLaunch(input, dir.filePath("launch.avi"));
            if (p < 0 || r < 0) {
                std::fprintf(stderr, "an encode failed\n");
                return 1;
            }
            program = std::min(program, p);
            reference = std::min(reference, r);
        }
        const qint64 written = platform::readClip(dir.filePath("program.avi")).frames;
        std::printf("%dx%d, %d frames: program %.1f fps, gst-launch %.1f fps, ratio %.2f (target >= 0.95); "
                    "%lld frames written\n",
            width, height, kFrames, kFrames / program, kFrames / reference, reference / program,
            static_cast<long long>(written));
    }

    platform::CaptureSession session;
    session.setDevice(platform::kTestPatternDevice);
    session.setFormat(platform::VideoFormat {platform::VideoFormat::kRaw, "I420", 1280, 720, 30, 1});
    if (const QString error = session.start(); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    platform::ClipEncoder encoder;
    bool done = false;
    QObject::connect(&encoder, &platform::ClipEncoder::finished, [&](int, const QString&) { done = true; });
    const QString live = dir.filePath("live.avi");
    if (const QString error = encoder.startLive(session, live, {}); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    encoder.stop();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const platform::ClipFacts facts = platform::readClip(live);
    // The frames' own time stamps span the clip: every 1/30 s of it should hold a frame.
    const qint64 expected = std::llround(facts.durationMs * 30 / 1000.0);
    std::printf("live 1280x720 at 30 fps for 10 s: %lld frames written, %lld expected, %lld dropped (target 0)\n",
        static_cast<long long>(facts.frames), static_cast<long long>(expected),
        static_cast<long long>(std::max<qint64>(0, expected - facts.frames)));
    return 0;
}
