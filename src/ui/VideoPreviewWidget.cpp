#include "ui/VideoPreviewWidget.h"

#include <QPainter>

VideoPreviewWidget::VideoPreviewWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 120);
}

QSize VideoPreviewWidget::sizeHint() const
{
    return {640, 480};
}

void VideoPreviewWidget::setFrame(const QImage& frame)
{
    m_frame = frame;
    update();
}

void VideoPreviewWidget::clear()
{
    m_frame = QImage();
    update();
}

void VideoPreviewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    QSize size = m_frame.size().scaled(this->size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_frame);
}
