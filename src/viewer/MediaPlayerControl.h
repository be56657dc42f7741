#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class VideoPreviewWidget;
namespace platform {
class MediaPlayer;
}

// The playback window's player: the picture with the player's own controls below it (play or pause, stop, a
// position slider and the time). Setting a file name replaces the open file and starts playing it. Failures are
// reported by errorOccurred with their description; the owner says them to the user.
class MediaPlayerControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString filename READ filename WRITE setFilename)
public:
    explicit MediaPlayerControl(QWidget* parent = nullptr);
    ~MediaPlayerControl() override;

    // The file open in the player; "" when none is or the last one could not be played.
    QString filename() const;
    void setFilename(const QString& path);

    // Stops and releases the file.
    void close();

    bool isPlaying() const;
    qint64 durationMs() const;  // -1 when unknown
    qint64 positionMs() const;  // -1 when unknown

    VideoPreviewWidget* screen;
    QPushButton* playButton;
    QPushButton* stopButton;
    QSlider* positionSlider;
    QLabel* timeLabel;

signals:
    void errorOccurred(const QString& text);

private:
    void playOrPause();
    void stop();
    void seekTo(int positionMs);
    void report(const QString& error);
    void showState();
    void showPosition();

    std::unique_ptr<platform::MediaPlayer> m_player;
    QTimer* m_clock;
};
