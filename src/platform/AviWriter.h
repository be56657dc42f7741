#pragma once

#include <QImage>
#include <QString>
#include <memory>

namespace platform {

// Writes video frames into an AVI file as Motion JPEG (jpegenc into avimux). Frames come from a capture session
// (or any producer) with their time stamps in nanoseconds; the first frame pushed starts the clip.
//
// Thread rules: open, finish and destruction on one thread; push may come from any one other thread (a capture
// session pushes from its streaming thread) and never blocks: when the encoder falls behind, frames are dropped.
// The file is valid only after finish(); destroying an unfinished writer finishes it.
class AviWriter {
public:
    AviWriter();
    ~AviWriter();

    // Creates the file for frames of this size and rate; returns "" or why it could not.
    QString open(const QString& path, int width, int height, int rateNum, int rateDen, int jpegQuality = 85);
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
