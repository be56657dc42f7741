/*
 * Wraps a platform media player in a widget that shows the picture, play/pause and stop buttons, a
 * position slider and a time label. The player's signals send frames to the screen, stop playback
 * at the end of the stream and pass on errors. Each command returns an error string, and report
 * turns a non-empty one into errorOccurred. After every state change showState updates the
 * buttons, starts or stops a 200 ms clock and refreshes the position. While playing, the clock
 * keeps the slider and label current.
 */
#include "viewer/MediaPlayerControl.h"

#include "platform/MediaPlayer.h"
#include "ui/VideoPreviewWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Period of the position refresh while playing, and also the delay of the one follow-up refresh
// after each state change.
constexpr int kClockMs = 200;

// Unknown (negative) times show as 0:00; minutes are not wrapped into hours, e.g. 3725400 ms →
// 3725 s → "62:05", and 125400 ms → "2:05".
QString clockText(qint64 ms)
{
    const qint64 seconds = qMax<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
}

}

MediaPlayerControl::MediaPlayerControl(QWidget* parent)
    : QWidget(parent), m_player(std::make_unique<platform::MediaPlayer>()), m_clock(new QTimer(this))
{
    screen = new VideoPreviewWidget(this);
    // A zero minimum lets the layout shrink the picture as far as it likes.
    screen->setMinimumSize(0, 0);
    playButton = new QPushButton(this);
    stopButton = new QPushButton(tr("Stop"), this);
    positionSlider = new QSlider(Qt::Horizontal, this);
    timeLabel = new QLabel(this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(playButton);
    bar->addWidget(stopButton);
    bar->addWidget(positionSlider, 1);
    bar->addWidget(timeLabel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen, 1);
    layout->addLayout(bar);

    connect(m_player.get(), &platform::MediaPlayer::frameReady, screen, &VideoPreviewWidget::setFrame);
    connect(m_player.get(), &platform::MediaPlayer::endOfStream, this, &MediaPlayerControl::stop);
    // The controls are brought up to date before the owner hears of the error, so it sees the
    // player's state after the failure.
    connect(m_player.get(), &platform::MediaPlayer::errorOccurred, this, [this](const QString& text) {
        showState();
        emit errorOccurred(text);
    });
    connect(playButton, &QPushButton::clicked, this, &MediaPlayerControl::playOrPause);
    connect(stopButton, &QPushButton::clicked, this, &MediaPlayerControl::stop);
    // sliderMoved seeks continuously while the user drags the slider.
    connect(positionSlider, &QSlider::sliderMoved, this, &MediaPlayerControl::seekTo);
    // Page steps, arrow keys and clicks on the track come through actionTriggered. At that point
    // sliderPosition already holds the target, but the value does not yet. SliderMove is left out
    // because sliderMoved already covers dragging.
    connect(positionSlider, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            seekTo(positionSlider->sliderPosition());
    });
    m_clock->setInterval(kClockMs);
    connect(m_clock, &QTimer::timeout, this, &MediaPlayerControl::showPosition);
    showState();
}

MediaPlayerControl::~MediaPlayerControl() = default;

QString MediaPlayerControl::filename() const
{
    return m_player->fileName();
}

void MediaPlayerControl::setFilename(const QString& path)
{
    // Clears the picture so the previous file's last frame does not stay up if the new one fails.
    screen->clear();
    // Playing is tried only if the open succeeded, and at most one error, the first, is reported.
    QString error = m_player->open(path);
    if (error.isEmpty())
        error = m_player->play();
    showState();
    report(error);
}

void MediaPlayerControl::close()
{
    m_player->close();
    screen->clear();
    showState();
}

bool MediaPlayerControl::isPlaying() const
{
    return m_player->isPlaying();
}

qint64 MediaPlayerControl::durationMs() const
{
    return m_player->durationMs();
}

qint64 MediaPlayerControl::positionMs() const
{
    return m_player->positionMs();
}

void MediaPlayerControl::playOrPause()
{
    // Toggles by the player's own state, not by the button caption.
    const QString error = m_player->isPlaying() ? m_player->pause() : m_player->play();
    showState();
    report(error);
}

void MediaPlayerControl::stop()
{
    const QString error = m_player->stop();
    showState();
    report(error);
}

void MediaPlayerControl::seekTo(int positionMs)
{
    // Only reports an error; while playing, the clock's next tick shows where the seek landed.
    report(m_player->seek(positionMs));
}

void MediaPlayerControl::report(const QString& error)
{
    if (!error.isEmpty())
        emit errorOccurred(error);
}

void MediaPlayerControl::showState()
{
    // A file counts as open while the player holds a file name, which is empty after a failed
    // open.
    const bool open = !m_player->fileName().isEmpty();
    playButton->setText(m_player->isPlaying() ? tr("Pause") : tr("Play"));
    playButton->setEnabled(open);
    stopButton->setEnabled(open);
    positionSlider->setEnabled(open);
    if (m_player->isPlaying())
        m_clock->start();
    else
        m_clock->stop();
    // A stop or a seek settles a moment later; show where it lands once it has.
    showPosition();
    // Follow-up refresh for a position that settles after the call returns; the clock does not
    // cover this case once it has been stopped.
    QTimer::singleShot(kClockMs, this, &MediaPlayerControl::showPosition);
}

void MediaPlayerControl::showPosition()
{
    // With an unknown duration (-1) both values become 0, so the slider range is 0..0 and the
    // label reads "0:00 / 0:00". The position is bounded into 0..duration so the slider never gets
    // a value outside its range.
    const qint64 duration = qMax<qint64>(m_player->durationMs(), 0);
    const qint64 position = qBound<qint64>(0, m_player->positionMs(), duration);
    positionSlider->setRange(0, int(duration));
    // Leaves the handle alone while the user holds it, so refreshes do not pull it away mid-drag.
    if (!positionSlider->isSliderDown())
        positionSlider->setValue(int(position));
    timeLabel->setText(clockText(position) + QStringLiteral(" / ") + clockText(duration));
}
