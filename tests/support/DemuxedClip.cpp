/*
 * Reads an AVI clip back through GStreamer's filesrc and avidemux, with no decoder, and gathers
 * what the demuxer sends out into a ClipFacts. Each pad the demuxer adds is linked to its own
 * fakesink, and pad probes count the buffers as they pass. These callbacks run on GStreamer's
 * streaming threads, so ClipReading's mutex guards the facts they fill. readClip, on the calling
 * thread, waits on the bus for end of stream or an error, stops the pipeline and copies the facts
 * under the same lock. ClipFacts::audioMs then turns the counted audio bytes into a length.
 */
#include "support/DemuxedClip.h"

#include "platform/GstSupport.h"

#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace gst = platform::gst;

namespace {

// Counts what the demuxer hands out per stream.
struct ClipReading {
    // onPad and both probes lock this mutex from streaming threads, and readClip locks it too
    // before it copies the facts.
    std::mutex mutex;
    ClipFacts facts;
    // onPad adds the new sinks to this pipeline. It is a non-owning pointer, which the readClip
    // that owns the pipeline sets before any pad can appear.
    GstElement* pipeline = nullptr;

    static GstPadProbeReturn onVideoBuffer(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<ClipReading*>(data);
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        std::lock_guard lock(self->mutex);
        ++self->facts.frames;
        if (GST_BUFFER_PTS_IS_VALID(buffer)) {
            // A buffer ends at its PTS plus its duration, or at its PTS alone when it carries no
            // duration. The clip's length is the latest end seen; for example, 25 frames of 40 ms
            // whose last PTS is 960 ms give 1000 ms.
            const GstClockTime end =
                GST_BUFFER_PTS(buffer) + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
            self->facts.durationMs = qMax<qint64>(self->facts.durationMs, qint64(end / GST_MSECOND));
        }
        return GST_PAD_PROBE_OK;
    }

    static GstPadProbeReturn onAudioBuffer(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<ClipReading*>(data);
        std::lock_guard lock(self->mutex);
        self->facts.audioBytes += qint64(gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info)));
        ++self->facts.audioChunks;
        return GST_PAD_PROBE_OK;
    }

    // The demuxer creates its pads only once it has parsed the file's headers, with the pipeline
    // already going to PLAYING, so every sink is added and linked here on the fly.
    static void onPad(GstElement*, GstPad* pad, gpointer data)
    {
        auto* self = static_cast<ClipReading*>(data);
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        // With sync off, the sink drops buffers as fast as they come, so a clip is read at file
        // speed rather than in real time.
        g_object_set(sink, "sync", FALSE, nullptr);
        gst_bin_add(GST_BIN(self->pipeline), sink);
        // The sink joins a pipeline that is already running and would otherwise stay in NULL and
        // refuse the data.
        gst_element_sync_state_with_parent(sink);
        gst::Ref<GstPad> sinkPad(gst_element_get_static_pad(sink, "sink"));
        gst_pad_link(pad, sinkPad.get());
        const QByteArray name(GST_PAD_NAME(pad));
        gst::Ref<GstCaps> caps(gst_pad_get_current_caps(pad));
        std::lock_guard lock(self->mutex);
        // Every audio pad is probed and all of them add to one byte count. When there are several
        // audio pads, the last pad's format, rate and channels overwrite the earlier ones.
        if (name.startsWith("audio")) {
            self->facts.hasAudio = true;
            if (caps) {
                const GstStructure* s = gst_caps_get_structure(caps.get(), 0);
                if (const gchar* format = gst_structure_get_string(s, "format"))
                    self->facts.audioFormat = QString::fromUtf8(format);
                gst_structure_get_int(s, "rate", &self->facts.audioRate);
                gst_structure_get_int(s, "channels", &self->facts.audioChannels);
            }
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onAudioBuffer, self, nullptr);
        } else if (name.startsWith("video") && self->facts.videoCaps.isEmpty() && caps) {
            const GstStructure* s = gst_caps_get_structure(caps.get(), 0);
            self->facts.videoCaps = QString::fromUtf8(gst_structure_get_name(s));
            gst_structure_get_int(s, "width", &self->facts.width);
            gst_structure_get_int(s, "height", &self->facts.height);
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onVideoBuffer, self, nullptr);
        }
    }
};

}

qint64 ClipFacts::audioMs() const
{
    // Any format other than U8 is taken as two bytes per sample. For example, S16LE stereo at
    // 44100 Hz is 4 bytes a frame, so 176400 bytes give 176400 * 1000 / (44100 * 4) = 1000 ms. A
    // channel count of 0 counts as one channel, and a rate of 0 gives 0 ms.
    const int bytesPerSample = (audioFormat == QStringLiteral("U8") ? 1 : 2) * qMax(audioChannels, 1);
    return audioRate > 0 ? audioBytes * 1000 / (qint64(audioRate) * bytesPerSample) : 0;
}

ClipFacts readClip(const QString& path)
{
    gst::ensureInitialised();
    ClipFacts failed;
    // A missing or zero-byte file is reported here, before any pipeline exists.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        failed.error = QStringLiteral("The clip %1 is missing or empty.").arg(path);
        return failed;
    }
    ClipReading reading;
    gst::Ref<GstElement> pipeline(gst_pipeline_new(nullptr));
    // gst_pipeline_new returns a floating reference, and this sinks it before the Ref takes it
    // over.
    gst_object_ref_sink(pipeline.get());
    reading.pipeline = pipeline.get();
    QString error;
    GstElement* source = gst::addElement(pipeline.get(), "filesrc", &error);
    GstElement* demuxer = gst::addElement(pipeline.get(), "avidemux", &error);
    // Both additions share one error string, so a missing filesrc or avidemux element shows up
    // here.
    if (!error.isEmpty()) {
        failed.error = error;
        return failed;
    }
    g_object_set(source, "location", QFile::encodeName(path).constData(), nullptr);
    gst_element_link(source, demuxer);
    g_signal_connect(demuxer, "pad-added", G_CALLBACK(ClipReading::onPad), &reading);

    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    gst::Ref<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline.get())));
    // The wait lasts at most two minutes. A null message means neither end of stream nor an error
    // arrived in that time.
    gst::Ref<GstMessage> message(
        gst_bus_timed_pop_filtered(bus.get(), 120 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    // Going to NULL stops the streaming threads, so no probe or onPad call is still writing when
    // the facts are copied below.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);

    std::lock_guard lock(reading.mutex);
    ClipFacts facts = reading.facts;
    // A clip that reads to its end but gives no video buffers (no video pad, or one without caps)
    // still counts as a failure.
    if (!message)
        facts.error = QStringLiteral("The clip %1 could not be read to its end.").arg(path);
    else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
        facts.error = QStringLiteral("The clip %1 cannot be read: %2").arg(path, gst::messageText(message.get()));
    else if (facts.frames == 0)
        facts.error = QStringLiteral("The clip %1 holds no picture.").arg(path);
    return facts;
}
