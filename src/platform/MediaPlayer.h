#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

namespace platform {

// Plays a video file (playbin) and hands its frames to the user-interface thread; a preview widget draws them.
//
// Thread rules as for CaptureSession: create, call and destroy on the user-interface thread; decoding runs on
// GStreamer's threads; frameReady, endOfStream and errorOccurred are emitted on the player's thread by queued
// calls. Failures are texts, never windows.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    // Replaces any open file with this one and shows its first frame, paused. Returns "" or why the file cannot
    // be played (missing, not a video, broken).
    QString open(const QString& path);
    void close();
    QString fileName() const;

    QString play();
    QString pause();
    // Back to the start, paused.
    QString stop();
    QString seek(qint64 positionMs);

    bool isPlaying() const;
    qint64 positionMs() const;  // -1 when unknown
    qint64 durationMs() const;  // -1 when unknown
    // The open file has sound, which plays with the pictures on the station's sound output.
    bool hasSound() const;

signals:
    void frameReady(const QImage& frame);
    void endOfStream();
    void errorOccurred(const QString& text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}
