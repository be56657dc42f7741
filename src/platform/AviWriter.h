#pragma once

#include <QImage>
#include <QString>
#include <memory>

namespace platform {

// What push does when the encoder falls behind: a live stream drops frames rather than wait; the frames of an
// image held in memory wait, so that every one of them is in the clip.
enum class AviPacing { Live, EveryFrame };

// Writes video frames into an AVI file as Motion JPEG (jpegenc into avimux). Frames come from a capture session
// (or any producer) with their time stamps in nanoseconds; the first frame pushed starts the clip.
//
// Thread rules: open, finish and destruction on one thread; push may come from any one other thread (a capture
// session pushes from its streaming thread). A live writer's push never blocks: when the encoder falls behind,
// frames are dropped. An every-frame writer's push waits for room instead.
// The file is valid only after finish(); destroying an unfinished writer finishes it.
class AviWriter {
public:
    AviWriter();
    ~AviWriter();

    // Creates the file for frames of this size (16 to 4096 pixels a side) and rate; returns "" or why it could not.
    QString open(const QString& path, int width, int height, int rateNum, int rateDen, int jpegQuality = 85,
                 AviPacing pacing = AviPacing::Live);
    // An RGB888 frame of the opened size.
    void push(const QImage& frame, quint64 timeNs);
    // Ends the stream and waits until the file is complete; returns "" or why it is not.
    QString finish(int timeoutMs = 10000);
    bool isOpen() const;
    QString path() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}
