/*
 * Tests that LatestFrame folds frames put from any thread into one frameReady delivery of the
 * newest frame on the object's own thread, and that clear drops both the held frame and a pending
 * delivery. The fixture records each delivered width and whether every delivery ran on the
 * object's thread. runPosted dispatches the queued deliveries in place of an event loop.
 */
#include "platform/LatestFrame.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using platform::LatestFrame;

namespace {

// The width is the only thing that tells frames apart in these tests.
QImage frameOfWidth(int width)
{
    QImage frame(width, 2, QImage::Format_RGB888);
    frame.fill(Qt::gray);
    return frame;
}

class LatestFrameTest : public ::testing::Test {
protected:
    LatestFrameTest()
    {
        QObject::connect(&frames, &LatestFrame::frameReady, [this](const QImage& frame) {
            delivered << frame.width();
            // Once any delivery runs on another thread the flag stays false.
            onOwnThread = onOwnThread && QThread::currentThread() == frames.thread();
        });
    }

    // Runs the deliveries posted so far.
    void runPosted() { QCoreApplication::sendPostedEvents(&frames, QEvent::MetaCall); }

    LatestFrame frames;
    QList<int> delivered;
    bool onOwnThread = true;
};

}

TEST_F(LatestFrameTest, ABurstFromAStreamingThreadIsOneDeliveryOfTheNewestOnTheOwnThread)
{
    std::thread streaming([this] {
        for (int width = 1; width <= 5; ++width)
            frames.put(frameOfWidth(width));
    });
    // The join makes sure all five puts are done before the deliveries run.
    streaming.join();
    runPosted();
    EXPECT_EQ(delivered, QList<int> {5});
    EXPECT_TRUE(onOwnThread);
    // The frame held afterwards is also the newest.
    EXPECT_EQ(frames.frame().width(), 5);
}

TEST_F(LatestFrameTest, AClearDropsThePendingDeliveryAndTheNextFrameIsDeliveredAgain)
{
    frames.put(frameOfWidth(1));
    frames.clear();
    runPosted();
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_TRUE(frames.frame().isNull());

    frames.put(frameOfWidth(2));
    runPosted();
    frames.put(frameOfWidth(3));
    runPosted();
    EXPECT_EQ(delivered, (QList<int> {2, 3}));
}
