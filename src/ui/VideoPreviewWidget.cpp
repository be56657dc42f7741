/*
 * Shows video frames on black, scaled to fit with their aspect ratio kept, or a notice text when
 * there is no frame. Repaints are throttled with a single-shot timer. While the interval runs,
 * only the newest frame waits; when it ends, that frame is shown and the timer restarts.
 */
#include "ui/VideoPreviewWidget.h"

#include <QPainter>
#include <utility>

VideoPreviewWidget::VideoPreviewWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 120);
    m_interval.setSingleShot(true);
    connect(&m_interval, &QTimer::timeout, this, &VideoPreviewWidget::intervalEnded);
}

void VideoPreviewWidget::setRepaintInterval(int ms)
{
    m_interval.setInterval(ms);
}

QSize VideoPreviewWidget::sizeHint() const
{
    return {640, 480};
}

void VideoPreviewWidget::setFrame(const QImage& frame)
{
    // Frames arriving during the interval replace each other, so the ones in between are never
    // shown.
    if (m_interval.isActive()) {
        m_waiting = frame;
        return;
    }
    display(frame);
    if (m_interval.interval() > 0)
        m_interval.start();
}

void VideoPreviewWidget::display(const QImage& frame)
{
    m_frame = frame;
    m_notice.clear();
    update();
}

void VideoPreviewWidget::intervalEnded()
{
    // When no frame arrived during the interval, the timer stays stopped, so the next setFrame is
    // shown at once.
    if (m_waiting.isNull())
        return;
    display(std::exchange(m_waiting, QImage()));
    m_interval.start();
}

void VideoPreviewWidget::clear()
{
    m_waiting = QImage();
    m_frame = QImage();
    m_notice.clear();
    update();
}

void VideoPreviewWidget::showNotice(const QString& text)
{
    m_waiting = QImage();
    m_frame = QImage();
    m_notice = text;
    update();
}

void VideoPreviewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_frame.isNull()) {
        painter.setPen(Qt::lightGray);
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, m_notice);
        return;
    }
    // For example, a 640x480 frame in an 800x400 widget becomes 533x400, centred between black
    // bars.
    QSize size = m_frame.size().scaled(this->size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_frame);
}
