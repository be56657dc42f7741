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
    m_notice.clear();
    update();
}

void VideoPreviewWidget::clear()
{
    m_frame = QImage();
    m_notice.clear();
    update();
}

void VideoPreviewWidget::showNotice(const QString& text)
{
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
    QSize size = m_frame.size().scaled(this->size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_frame);
}
