#pragma once

#include "platform/CaptureControls.h"
#include "platform/VideoFormat.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// A still taken from the running stream, or why there is none.
struct FrameGrab {
    QImage image; // QImage::Format_RGB888
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// One capture device streaming: live preview frames, stills on request and recording to an AVI file.
//
// Thread rules. Create, call and destroy a session on one thread with a Qt event loop (the user-interface
// thread). Streaming runs on GStreamer's own threads: they never call back into the caller directly, they post.
// frameReady and errorOccurred are emitted on the session's thread only, through queued calls, so their slots may
// touch widgets. Preview frames that the user-interface thread is too slow to take are dropped, never queued up.
// grabFrame blocks the calling thread (up to its timeout) but not the stream. Nothing here shows a window or a
// message: every failure is a text.
class CaptureSession : public QObject {
    Q_OBJECT
public:
    explicit CaptureSession(QObject* parent = nullptr);
    // Stops the stream and releases the device.
    ~CaptureSession() override;

    // The device and format used by the next start(); a running stream keeps what it started with.
    // No format lets the device choose.
    void setDevice(const QString& deviceName);
    QString device() const;
    void setFormat(const std::optional<VideoFormat>& format);
    std::optional<VideoFormat> format() const;

    // Stops any running stream and starts the chosen device in the chosen format. Waits until the first frame
    // arrives (or firstFrameTimeoutMs passes, which is not an error: a card without signal sends nothing yet).
    // Returns "" or why it failed (no such device, format not offered, device busy); after a failure the device is
    // released and nothing runs.
    QString start(int firstFrameTimeoutMs = 5000);
    // Ends recording (finishing the file), stops the stream and releases the device. Safe to call at any time.
    void stop();
    bool isRunning() const;
    // The format the device streams in, as agreed with it at the start; nothing while stopped or when the agreed
    // caps are no format of this layer.
    std::optional<VideoFormat> streamFormat() const;
    // The picture controls of the running device; none while stopped.
    CaptureControls controls() const;

    // The latest complete frame as RGB, waiting up to timeoutMs for the first one after a start.
    FrameGrab grabFrame(int timeoutMs = 2000);

    // Records the running stream into an AVI file (Motion JPEG at the given quality, 1..100) until stopRecording.
    QString startRecording(const QString& path, int jpegQuality = 85);
    // Finishes the file (index and header written) so it plays; returns "" or why it could not.
    QString stopRecording(int timeoutMs = 10000);
    bool isRecording() const;

    // Hands every frame of the stream with its time stamp in nanoseconds to the tap, on the streaming thread: the
    // tap must not block. An empty tap removes it; once set or removed here, no call of the old tap follows.
    using FrameTap = std::function<void(const QImage& frame, quint64 timeNs)>;
    void setFrameTap(FrameTap tap);

signals:
    // The newest preview frame (RGB888).
    void frameReady(const QImage& frame);
    // The stream failed while running (device unplugged, driver error). The session has already stopped and
    // released the device when this arrives.
    void errorOccurred(const QString& text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}
