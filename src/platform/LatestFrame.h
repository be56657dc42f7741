#pragma once

#include <QImage>
#include <QObject>
#include <atomic>
#include <mutex>

namespace platform {

// The newest frame of a stream, handed on to the user-interface thread.
//
// Thread rules. Create, clear and destroy it on a thread with a Qt event loop (the user-interface thread); put and
// frame may be called from any thread (GStreamer's streaming threads). frameReady is emitted on the object's own
// thread only, through a queued call. Frames that thread is too slow to take are dropped, never queued up: while a
// delivery is pending no other is posted, and it brings whatever frame is newest when it runs. clear drops the
// frame, so a delivery still pending shows nothing of it.
class LatestFrame : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Keeps the frame as the newest one and posts a delivery unless one is pending.
    void put(const QImage& frame);
    // The newest frame; null before the first and after clear.
    QImage frame() const;
    void clear();

signals:
    void frameReady(const QImage& frame);

private:
    void deliver();

    mutable std::mutex m_mutex;
    QImage m_frame;
    std::atomic<bool> m_deliveryPending {false};
};

}
