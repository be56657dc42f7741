#pragma once

#include <QString>

// What a clip file holds as GStreamer's own demuxer reads it back: a check of the program's clips by another reader
// than the program's.
struct ClipFacts {
    QString error;     // why the file is no readable AVI clip; empty when it is one
    QString videoCaps; // the video stream's media type, "image/jpeg"
    int width = 0;
    int height = 0;
    qint64 frames = 0;
    qint64 durationMs = 0;
    bool hasAudio = false;
    bool ok() const { return error.isEmpty(); }
};
// Demuxes the whole file (without decoding it); any thread.
ClipFacts readClip(const QString& path);
