#include "platform/LatestFrame.h"

namespace platform {

void LatestFrame::put(const QImage& frame)
{
    {
        std::lock_guard lock(m_mutex);
        m_frame = frame;
    }
    if (!m_deliveryPending.exchange(true))
        QMetaObject::invokeMethod(this, &LatestFrame::deliver, Qt::QueuedConnection);
}

QImage LatestFrame::frame() const
{
    std::lock_guard lock(m_mutex);
    return m_frame;
}

void LatestFrame::clear()
{
    std::lock_guard lock(m_mutex);
    m_frame = QImage();
}

void LatestFrame::deliver()
{
    // Whatever the newest frame is now: a stop clears it, so nothing of a stopped stream is shown, and a delivery
    // posted before a restart still brings the new stream's first frame.
    m_deliveryPending = false;
    const QImage newest = frame();
    if (!newest.isNull())
        emit frameReady(newest);
}

}
