#pragma once

#include "platform/ClipCodecs.h"
#include "platform/GstSupport.h"

#include <QString>
#include <memory>
#include <mutex>

namespace platform {

// The sound branch of a live clip: the sound input, converted to the clip's PCM format, into the muxer. Its sound
// passes only while the clip's pictures do (from the first picture, not while paused) and is cut to the length of
// the pictures at the end, so the clip's two streams are equally long.
//
// The input's streaming thread runs the gate; the other calls come from the encoder's threads. Any thread.
class ClipSound {
public:
    // Adds the branch (a bin) to the pipeline and links it to the muxer; null, with the reason, when the input or
    // an element is missing or the format cannot go into the muxer.
    static std::unique_ptr<ClipSound> add(
        GstElement* pipeline, GstElement* muxer, const ClipOptions& options, double framesPerSecond, QString* error);
    ~ClipSound();

    void open();              // the first picture is in: sound passes from now
    void hold(bool held);     // a pause: sound that comes meanwhile is left out
    // The pictures are no longer than this: sound past it is left out. Final at the clip's end: the branch then
    // ends as soon as its sound is that long.
    void limit(quint64 lengthNs, bool final);
    // No more sound passes for now; its length so far.
    quint64 freeze();
    // The input failed while recording: the branch ends now and the rest of the clip has no sound.
    void cutOff();
    // Whether a bus message comes from inside the branch.
    bool owns(GstMessage* message) const;
    quint64 lengthNs() const;

private:
    ClipSound() = default;
    static GstPadProbeReturn onBuffer(GstPad*, GstPadProbeInfo* info, gpointer data);
    GstPadProbeReturn gate(GstPadProbeInfo* info);
    void endBranch();

    GstElement* m_bin = nullptr;    // owned by the pipeline
    GstElement* m_source = nullptr; // owned by the bin
    GstElement* m_queue = nullptr;  // owned by the bin
    mutable std::mutex m_mutex;
    bool m_open = false;
    bool m_held = false;
    bool m_final = false;
    bool m_ended = false;
    quint64 m_limitNs = G_MAXUINT64;
    quint64 m_limitBytes = G_MAXUINT64;
    quint64 m_passedBytes = 0;
    int m_bytesPerSecond = 0;
    int m_bytesPerFrame = 0;
};

}
