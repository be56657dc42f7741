#pragma once

#include "platform/ClipCodecs.h"

#include <QObject>
#include <QString>
#include <memory>

namespace platform {

class CaptureSession;

// How an input file suits encoding: it cannot be opened, it holds no video, or it can be encoded.
enum class ClipInputStatus { Unreadable = -2, Unsupported = -1, Usable = 0 };
ClipInputStatus clipInputStatus(const QString& path);

// Encodes one clip at a time into an AVI file: the live stream of a capture session, or the video of an input
// file (decodebin), through the chosen encoder into avimux. A clip ends by end-of-stream, so the muxer writes its
// index and the file plays.
//
// Thread rules. Create, call and destroy it on one thread with a Qt event loop (the user-interface thread). The
// pipeline runs on GStreamer's threads; live frames are pushed from the session's streaming thread and never
// block it (frames the encoder cannot take in time are dropped). finished is emitted once per clip on this
// object's thread, by a queued call, or within finishNow. Nothing here shows a window.
class ClipEncoder : public QObject {
    Q_OBJECT
public:
    explicit ClipEncoder(QObject* parent = nullptr);
    // Finishes a clip still running (bounded wait).
    ~ClipEncoder() override;

    // Starts a clip of the running session's stream at its size and rate, with the sound of the options' sound
    // input; "" or why it did not start. A sound input that is missing, busy or fails leaves the clip without
    // sound (soundLost says so) but does not stop it.
    QString startLive(CaptureSession& session, const QString& outputPath, const ClipOptions& options);
    // Starts re-encoding the input file's video as fast as it goes.
    QString startFile(const QString& inputPath, const QString& outputPath, const ClipOptions& options);
    bool isEncoding() const;
    QString outputPath() const;

    // A paused live clip skips the frames that come meanwhile: the clip goes on without a gap in its time.
    void pause();
    void resume();
    bool isPaused() const;

    // Ends the clip by end-of-stream; finished follows when the file is complete.
    void stop();
    // Ends the clip and waits up to timeoutMs for the file, emitting finished before it returns (closing).
    void finishNow(int timeoutMs = 5000);

    // Seconds of video written so far; once the clip has finished, its length as read back from the file; -1
    // before the first clip and after one that failed.
    int encodedSeconds() const;
    // Percent of the input file done; -1 for a live clip, which has no end.
    int progress() const;
    // Frames handed to the encoder so far in a live clip.
    qint64 framesPushed() const;
    // Nanoseconds of sound written so far in a live clip with sound.
    quint64 soundLength() const;

signals:
    // The clip has ended: exit code 0 and no error when the file is a readable clip, else 1 with the reason (and
    // the file, which is no clip, removed).
    void finished(int exitCode, const QString& error);
    // A live clip that should have sound has none from its start, or none from now on: said once per clip.
    void soundLost(const QString& text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}
