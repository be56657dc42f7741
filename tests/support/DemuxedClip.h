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
    QString audioFormat; // the sound's sample format as the demuxer gives it, "S16LE" or "U8"
    int audioRate = 0;
    int audioChannels = 0;
    qint64 audioBytes = 0;
    qint64 audioChunks = 0;
    qint64 audioMs() const; // the sound's length, from its samples
    bool ok() const { return error.isEmpty(); }
};
// Demuxes the whole file (without decoding it); any thread.
ClipFacts readClip(const QString& path);
