/*
 * Builds a live clip's sound branch as one bin: an input, audioconvert, audioresample, a
 * capsfilter with the AVI PCM caps, and a queue that is ghost-padded into the muxer. A buffer
 * probe on the capsfilter learns the byte rates from the first caps it sees. It then gates each
 * buffer, dropping sound before open(), while held, after the end, and past a byte limit, and it
 * restamps what passes so time counts from zero by bytes passed. limit() and freeze() move that
 * limit under the same mutex. A final limit that is reached sends end of stream to the input,
 * while cutOff() pushes it into the queue.
 */
#include "platform/ClipSound.h"

#include "platform/SoundInputs.h"

namespace platform {

namespace {

// The caps the branch ends in: PCM as an AVI file holds it.
gst::Ref<GstCaps> pcmCaps(const SoundFormat& format)
{
    // For example, 16 bits, 44100 Hz and 2 channels give "audio/x-raw, format=(string)S16LE,
    // layout=(string)interleaved, rate=(int)44100, channels=(int)2"; any other bit count lets
    // negotiation pick S16LE or U8.
    QString text = format.bits == 8 ? QStringLiteral("audio/x-raw, format=(string)U8")
                   : format.bits == 16 ? QStringLiteral("audio/x-raw, format=(string)S16LE")
                                       : QStringLiteral("audio/x-raw, format=(string){ S16LE, U8 }");
    text += QStringLiteral(", layout=(string)interleaved");
    // A rate or channel count of 0 leaves that field open to negotiation.
    if (format.rate > 0)
        text += QStringLiteral(", rate=(int)%1").arg(format.rate);
    if (format.channels > 0)
        text += QStringLiteral(", channels=(int)%1").arg(format.channels);
    return gst::Ref<GstCaps>(gst_caps_from_string(text.toUtf8().constData()));
}

}

std::unique_ptr<ClipSound> ClipSound::add(
    GstElement* pipeline, GstElement* muxer, const ClipOptions& options, double framesPerSecond, QString* error)
{
    const double fps = framesPerSecond > 0 ? framesPerSecond : 30.0;
    // The sound of interleaveFrames pictures, in ns: 2 frames at 25 fps give 80,000,000 ns (80
    // ms); 0 when not set.
    const quint64 chunkNs = options.interleaveFrames > 0 ? quint64(options.interleaveFrames * GST_SECOND / fps) : 0;
    gst::Ref<GstElement> source =
        gst::createSoundSource(options.soundInput, chunkNs, options.soundFormat.rate, error);
    if (!source)
        return nullptr;
    std::unique_ptr<ClipSound> sound(new ClipSound);
    // The bin joins the pipeline first, so removing it on failure takes every element added into
    // it.
    sound->m_bin = gst_bin_new(nullptr);
    gst_bin_add(GST_BIN(pipeline), sound->m_bin);
    sound->m_source = source.get();
    gst_bin_add(GST_BIN(sound->m_bin), source.get());
    QString missing;
    GstElement* convert = gst::addElement(sound->m_bin, "audioconvert", &missing);
    GstElement* resample = gst::addElement(sound->m_bin, "audioresample", &missing);
    GstElement* filter = gst::addElement(sound->m_bin, "capsfilter", &missing);
    // The muxer takes a picture and its sound together: the queue lets the input run on while a picture is
    // encoded, so the device never overruns.
    sound->m_queue = gst::addElement(sound->m_bin, "queue", &missing);
    if (!missing.isEmpty()) {
        *error = missing;
        // Drops the pipeline's reference, and the bin's elements go with it.
        gst_bin_remove(GST_BIN(pipeline), sound->m_bin);
        return nullptr;
    }
    g_object_set(filter, "caps", pcmCaps(options.soundFormat).get(), nullptr);
    // Zero removes the buffer and byte bounds; only 5 s of sound can wait in the queue.
    g_object_set(sound->m_queue, "max-size-buffers", 0, "max-size-bytes", 0, "max-size-time", 5 * GST_SECOND,
        nullptr);
    gst::Ref<GstPad> queueOut(gst_element_get_static_pad(sound->m_queue, "src"));
    // The ghost pad lets the bin link to the muxer as one element.
    gst_element_add_pad(sound->m_bin, gst_ghost_pad_new("src", queueOut.get()));
    gst::Ref<GstPad> gated(gst_element_get_static_pad(filter, "src"));
    // The probe sees buffers in their final PCM format before they reach the queue.
    gst_pad_add_probe(gated.get(), GST_PAD_PROBE_TYPE_BUFFER, onBuffer, sound.get(), nullptr);
    // Fails when the muxer refuses the PCM caps, and the branch is then removed again.
    if (!gst_element_link_many(source.get(), convert, resample, filter, sound->m_queue, nullptr)
        || !gst_element_link(sound->m_bin, muxer)) {
        *error = QStringLiteral("The sound of \"%1\" cannot be written into an AVI file.").arg(options.soundInput);
        gst_bin_remove(GST_BIN(pipeline), sound->m_bin);
        return nullptr;
    }
    return sound;
}

ClipSound::~ClipSound() = default;

GstPadProbeReturn ClipSound::onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* self = static_cast<ClipSound*>(data);
    {
        std::lock_guard lock(self->m_mutex);
        // Worked out once, from the first buffer whose caps give format, rate and channels: S16LE
        // stereo at 48000 Hz gives 4 bytes per frame and 192000 per second.
        if (self->m_bytesPerFrame == 0) {
            gst::Ref<GstCaps> caps(gst_pad_get_current_caps(pad));
            const GstStructure* s = caps ? gst_caps_get_structure(caps.get(), 0) : nullptr;
            int rate = 0;
            int channels = 0;
            const gchar* format = s ? gst_structure_get_string(s, "format") : nullptr;
            if (format && gst_structure_get_int(s, "rate", &rate) && gst_structure_get_int(s, "channels", &channels)) {
                self->m_bytesPerFrame = (g_str_equal(format, "U8") ? 1 : 2) * channels;
                self->m_bytesPerSecond = self->m_bytesPerFrame * rate;
                // A limit set before the format was known, kept in ns, becomes bytes now: 2 s at
                // 192000 B/s is 384000 bytes.
                if (self->m_limitNs != G_MAXUINT64)
                    self->m_limitBytes =
                        gst_util_uint64_scale(self->m_limitNs, quint64(self->m_bytesPerSecond), GST_SECOND);
            }
        }
    }
    // Called after the lock is released, because gate takes the same non-recursive mutex.
    return self->gate(info);
}

GstPadProbeReturn ClipSound::gate(GstPadProbeInfo* info)
{
    bool end = false;
    GstPadProbeReturn result = GST_PAD_PROBE_DROP;
    {
        std::lock_guard lock(m_mutex);
        // An unknown format also drops buffers, since nothing can be stamped without a byte rate.
        if (!m_open || m_held || m_ended || m_bytesPerFrame == 0)
            return GST_PAD_PROBE_DROP;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const quint64 size = gst_buffer_get_size(buffer);
        const quint64 room = m_limitBytes > m_passedBytes ? m_limitBytes - m_passedBytes : 0;
        // Room is rounded down to whole frames: with 10 bytes of room and 4 bytes per frame, 8
        // bytes of a 4096-byte buffer pass.
        const quint64 taken = std::min(size, room - room % quint64(m_bytesPerFrame));
        if (taken > 0) {
            // The sound is laid end to end from the clip's start, as the pictures are.
            if (taken < size) {
                // The cut copy replaces the probe's buffer, so the original reference is released.
                buffer = gst_buffer_copy_region(buffer, GST_BUFFER_COPY_ALL, 0, taken);
                gst_buffer_unref(GST_PAD_PROBE_INFO_BUFFER(info));
                GST_PAD_PROBE_INFO_DATA(info) = buffer;
            } else {
                // The buffer is made writable so the stamps below do not change a buffer shared
                // elsewhere.
                buffer = gst_buffer_make_writable(buffer);
                GST_PAD_PROBE_INFO_DATA(info) = buffer;
            }
            // 384000 bytes already passed at 192000 B/s puts this buffer at 2 s.
            GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(m_passedBytes, GST_SECOND, quint64(m_bytesPerSecond));
            GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(taken, GST_SECOND, quint64(m_bytesPerSecond));
            // The input's own decode time and offsets are cleared, since they no longer match the
            // restamped sound.
            GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
            GST_BUFFER_OFFSET(buffer) = GST_BUFFER_OFFSET_NONE;
            GST_BUFFER_OFFSET_END(buffer) = GST_BUFFER_OFFSET_NONE;
            m_passedBytes += taken;
            result = GST_PAD_PROBE_OK;
        }
        // The branch ends once a final limit leaves no room for even one more frame.
        if (m_final && m_passedBytes + quint64(m_bytesPerFrame) > m_limitBytes) {
            m_ended = true;
            end = true;
        }
    }
    if (end)
        endBranch();
    return result;
}

void ClipSound::endBranch()
{
    // The end is sent from another thread: the input's own thread is inside its push now.
    gst_element_call_async(
        m_source, [](GstElement* source, gpointer) { gst_element_send_event(source, gst_event_new_eos()); }, nullptr,
        nullptr);
}

void ClipSound::open()
{
    std::lock_guard lock(m_mutex);
    m_open = true;
}

void ClipSound::hold(bool held)
{
    std::lock_guard lock(m_mutex);
    m_held = held;
}

void ClipSound::limit(quint64 lengthNs, bool final)
{
    bool end = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return;
        // Until the first sound has come its format is not known: the limit waits in nanoseconds.
        m_limitNs = lengthNs;
        // While the byte rate is unknown there is no byte limit, and onBuffer converts the ns
        // limit later.
        m_limitBytes = m_bytesPerSecond > 0 ? gst_util_uint64_scale(lengthNs, quint64(m_bytesPerSecond), GST_SECOND)
                                            : G_MAXUINT64;
        m_final = final;
        // A clip without a picture, or one whose sound never came, ends its sound branch at once.
        if (final && (m_bytesPerFrame == 0 || m_passedBytes + quint64(m_bytesPerFrame) > m_limitBytes)) {
            m_ended = true;
            end = true;
        }
    }
    if (end)
        endBranch();
}

// End of stream goes straight into the queue, so the muxer can finish without waiting for the
// failed input.
void ClipSound::cutOff()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return;
        m_ended = true;
    }
    gst::Ref<GstPad> queueIn(gst_element_get_static_pad(m_queue, "sink"));
    gst_pad_send_event(queueIn.get(), gst_event_new_eos());
}

// True for the bin itself or any element inside it, such as an error from the input.
bool ClipSound::owns(GstMessage* message) const
{
    GstObject* from = GST_MESSAGE_SRC(message);
    return from && (from == GST_OBJECT(m_bin) || gst_object_has_as_ancestor(from, GST_OBJECT(m_bin)));
}

// Setting the limit to the bytes passed leaves no room, so the gate passes nothing until limit()
// raises it again; the length is 0 while the format is unknown.
quint64 ClipSound::freeze()
{
    std::lock_guard lock(m_mutex);
    const quint64 length =
        m_bytesPerSecond > 0 ? gst_util_uint64_scale(m_passedBytes, GST_SECOND, quint64(m_bytesPerSecond)) : 0;
    m_limitBytes = m_passedBytes;
    m_limitNs = length;
    return length;
}

quint64 ClipSound::lengthNs() const
{
    std::lock_guard lock(m_mutex);
    return m_bytesPerSecond > 0 ? gst_util_uint64_scale(m_passedBytes, GST_SECOND, quint64(m_bytesPerSecond)) : 0;
}

}
