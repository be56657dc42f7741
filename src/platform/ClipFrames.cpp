/*
 * Decodes a clip file into RGB pictures through a GStreamer pipeline of filesrc, decodebin,
 * videoconvert and appsink, pulling samples on the calling thread and handing each to the
 * callback. decodebin makes its pads only once it knows the streams, so the video pad is linked
 * from the pad-added handler. The loop polls the sink every 100 ms; between samples it checks the
 * bus for an error and the sink for end of stream, and gives up after 30 s without a sample. Once
 * started, the pipeline is set to NULL before the error text is returned.
 */
#include "platform/ClipFrames.h"

#include "platform/GstSupport.h"

#include <gst/app/gstappsink.h>

#include <QFile>

namespace platform {

namespace {

// A decoder that stalls for this long is stuck: the clip is given up. Errors are looked for at each poll.
constexpr GstClockTime kPoll = 100 * GST_MSECOND;
// Counted in polls: 300 empty polls in a row, and each sample resets the count.
constexpr GstClockTime kStallTimeout = 30 * GST_SECOND;

// Only the video stream is linked; other streams of the file are left unlinked.
void linkVideo(GstElement*, GstPad* pad, gpointer convert)
{
    // Caps may not be fixed yet when the pad appears, so the pad's possible caps are queried
    // instead.
    gst::Ref<GstCaps> caps(gst_pad_get_current_caps(pad));
    if (!caps)
        caps.reset(gst_pad_query_caps(pad, nullptr));
    const GstStructure* s = caps ? gst_caps_get_structure(caps.get(), 0) : nullptr;
    // Only the first structure's name decides: "video/x-raw" passes, while "audio/x-raw" returns
    // unlinked.
    if (!s || !g_str_has_prefix(gst_structure_get_name(s), "video/"))
        return;
    gst::Ref<GstPad> sinkPad(gst_element_get_static_pad(static_cast<GstElement*>(convert), "sink"));
    // Only the first video pad reaches the converter; a later video stream is left unlinked.
    if (!gst_pad_is_linked(sinkPad.get()))
        gst_pad_link(pad, sinkPad.get());
}

// The text of an error waiting on the bus, or an empty string when there is none.
QString busError(GstElement* pipeline)
{
    gst::Ref<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline)));
    gst::Ref<GstMessage> message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
    return message ? gst::messageText(message.get()) : QString();
}

}

QString decodeClipFrames(const QString& path, const std::function<bool(const QImage&)>& frame)
{
    gst::ensureInitialised();
    gst::Ref<GstElement> pipeline(gst_pipeline_new(nullptr));
    // Sinks the floating reference, so the Ref holds the pipeline's only reference.
    gst_object_ref_sink(pipeline.get());
    // Every addElement writes into the same error, which is checked once after all four.
    QString error;
    GstElement* source = gst::addElement(pipeline.get(), "filesrc", &error);
    GstElement* decoder = gst::addElement(pipeline.get(), "decodebin", &error);
    GstElement* convert = gst::addElement(pipeline.get(), "videoconvert", &error);
    GstElement* sink = gst::addElement(pipeline.get(), "appsink", &error);
    if (!error.isEmpty())
        return error;
    // The path goes to filesrc in the file system's 8-bit encoding.
    g_object_set(source, "location", QFile::encodeName(path).constData(), nullptr);
    // Forces videoconvert to give packed RGB, which rgbImage reads.
    gst::Ref<GstCaps> rgb(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", nullptr));
    // Every frame, as fast as it decodes: nothing is dropped and nothing waits for a clock.
    g_object_set(sink, "caps", rgb.get(), "sync", FALSE, "max-buffers", 4u, "drop", FALSE, nullptr);
    // Only the fixed links are made here; decoder to converter waits for linkVideo.
    gst_element_link(source, decoder);
    gst_element_link(convert, sink);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(linkVideo), convert);

    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        error = QStringLiteral("The clip cannot be decoded: %1").arg(busError(pipeline.get()));
    GstClockTime stalled = 0;
    while (error.isEmpty()) {
        // Null on a 100 ms timeout or at end of stream; the checks below tell the two apart.
        gst::Ref<GstSample> sample(gst_app_sink_try_pull_sample(GST_APP_SINK(sink), kPoll));
        if (!sample) {
            // A bus error comes first, then end of stream, and only then does the empty poll count
            // toward the stall.
            if (const QString failed = busError(pipeline.get()); !failed.isEmpty())
                error = QStringLiteral("The clip cannot be decoded: %1").arg(failed);
            else if (gst_app_sink_is_eos(GST_APP_SINK(sink)))
                break;
            else if ((stalled += kPoll) >= kStallTimeout)
                error = QStringLiteral("The clip's decoding stopped making progress.");
            continue;
        }
        // Any sample means progress, so the stall timer starts again from zero.
        stalled = 0;
        const QImage picture = gst::rgbImage(sample.get());
        if (picture.isNull())
            error = QStringLiteral("A decoded picture of the clip cannot be read.");
        else if (!frame(picture))
            break;
    }
    // Stops the pipeline's threads before the Ref releases it, on every path after the start.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return error;
}

}
