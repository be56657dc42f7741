/*
 * Plays a file through a GStreamer playbin whose video sink is an appsink that accepts only RGB.
 * Preroll and sample callbacks run on streaming threads, turn each sample into a QImage and put it
 * into a LatestFrame, whose frameReady is forwarded as the player's own. Bus messages are handled
 * synchronously on whichever thread posts them; end of stream and the first error go back to the
 * player's thread as queued calls. A generation counter, raised by every close, lets a queued call
 * that belongs to a file since closed do nothing. play, pause and seek report "No video file is
 * open." until an open has succeeded.
 */
#include "platform/MediaPlayer.h"

#include "platform/GstSupport.h"
#include "platform/LatestFrame.h"

#include <gst/app/gstappsink.h>

#include <QFileInfo>
#include <QUrl>
#include <atomic>
#include <mutex>

namespace platform {

namespace {

// Opening waits this long for the file to be read far enough to show its first picture.
constexpr GstClockTime kOpenTimeout = 10 * GST_SECOND;

}

struct MediaPlayer::Impl {
    MediaPlayer* q = nullptr;
    gst::Ref<GstElement> playbin;
    QString fileName;
    bool playing = false;

    LatestFrame frames;
    // Shared with the streaming threads.
    std::mutex mutex;
    QString streamError;
    // Atomic because the bus handler reads it on a streaming thread while close raises it on the
    // player's thread.
    std::atomic<quint64> generation {0};

    static GstFlowReturn newSample(GstAppSink* sink, gpointer data);
    static GstFlowReturn newPreroll(GstAppSink* sink, gpointer data);
    static GstBusSyncReply busMessage(GstBus* bus, GstMessage* message, gpointer data);

    void onSample(GstSample* sample);
    void onBusMessage(GstMessage* message);
    QString setState(GstState state);
};

GstFlowReturn MediaPlayer::Impl::newSample(GstAppSink* sink, gpointer data)
{
    // GST_FLOW_OK even when no sample is pulled, so the stream goes on.
    gst::Ref<GstSample> sample(gst_app_sink_pull_sample(sink));
    if (sample)
        static_cast<Impl*>(data)->onSample(sample.get());
    return GST_FLOW_OK;
}

GstFlowReturn MediaPlayer::Impl::newPreroll(GstAppSink* sink, gpointer data)
{
    // The preroll sample is the first picture of a paused pipeline; handling it is what lets open
    // show a frame before play.
    gst::Ref<GstSample> sample(gst_app_sink_pull_preroll(sink));
    if (sample)
        static_cast<Impl*>(data)->onSample(sample.get());
    return GST_FLOW_OK;
}

GstBusSyncReply MediaPlayer::Impl::busMessage(GstBus*, GstMessage* message, gpointer data)
{
    static_cast<Impl*>(data)->onBusMessage(message);
    // The message is handled here and then dropped, so it never piles up on the bus queue.
    return GST_BUS_DROP;
}

void MediaPlayer::Impl::onSample(GstSample* sample)
{
    // A sample that gives a null image puts nothing, so the previous frame stays the newest.
    const QImage image = gst::rgbImage(sample);
    if (!image.isNull())
        frames.put(image);
}

void MediaPlayer::Impl::onBusMessage(GstMessage* message)
{
    // Taken when the message arrives and compared on the player's thread: a message taken at
    // generation 3, with a close raising it to 4 before the queued call runs, is ignored.
    const quint64 gen = generation;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        QMetaObject::invokeMethod(
            q,
            [this, gen] {
                if (gen != generation)
                    return;
                playing = false;
                emit q->endOfStream();
            },
            Qt::QueuedConnection);
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        const QString text = gst::messageText(message);
        {
            std::lock_guard lock(mutex);
            // Only the first error is kept and reported; later ones are dropped until close clears
            // the text.
            if (!streamError.isEmpty())
                return;
            streamError = text;
        }
        QMetaObject::invokeMethod(
            q,
            [this, gen, text] {
                if (gen != generation)
                    return;
                playing = false;
                emit q->errorOccurred(text);
            },
            Qt::QueuedConnection);
    }
}

// A state change that is still asynchronous counts as success; on failure the error text from the
// bus, when there is one, is preferred to the generic text.
QString MediaPlayer::Impl::setState(GstState state)
{
    if (!playbin)
        return QStringLiteral("No video file is open.");
    if (gst_element_set_state(playbin.get(), state) != GST_STATE_CHANGE_FAILURE)
        return {};
    std::lock_guard lock(mutex);
    return streamError.isEmpty() ? QStringLiteral("The video %1 cannot be played.").arg(fileName) : streamError;
}

MediaPlayer::MediaPlayer(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    connect(&d->frames, &LatestFrame::frameReady, this, &MediaPlayer::frameReady);
}

MediaPlayer::~MediaPlayer()
{
    // Stops the pipeline and detaches the bus handler before the Impl that the callbacks point to
    // is destroyed.
    close();
}

QString MediaPlayer::open(const QString& path)
{
    // Closing first means that a bad path still leaves the previous file closed.
    close();
    const QFileInfo file(path);
    if (!file.isFile())
        return QStringLiteral("The video file %1 does not exist.").arg(path);
    if (!file.isReadable())
        return QStringLiteral("The video file %1 cannot be read.").arg(path);
    gst::ensureInitialised();

    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!playbin || !sink) {
        // Sinking the floating reference and then unreffing it disposes of an element that was
        // never handed on.
        if (playbin)
            gst_object_unref(gst_object_ref_sink(playbin));
        if (sink)
            gst_object_unref(gst_object_ref_sink(sink));
        return QStringLiteral("The GStreamer playback elements are not installed.");
    }
    d->playbin.reset(playbin);
    // The floating reference of the new playbin becomes the one that d->playbin holds.
    gst_object_ref_sink(playbin);
    gst::Ref<GstCaps> rgb(gst_caps_from_string("video/x-raw, format=(string)RGB"));
    // At most two samples wait in the sink.
    g_object_set(sink, "caps", rgb.get(), "max-buffers", 2, nullptr);
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = Impl::newSample;
    callbacks.new_preroll = Impl::newPreroll;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, d.get(), nullptr);
    // playbin takes a URI, not a path; the local path becomes an encoded file URL.
    const QByteArray uri = QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded();
    g_object_set(playbin, "uri", uri.constData(), "video-sink", sink, nullptr);
    gst::Ref<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(playbin)));
    // A sync handler is called on the posting thread, so messages arrive without any event loop
    // watching the bus.
    gst_bus_set_sync_handler(bus.get(), Impl::busMessage, d.get(), nullptr);
    d->fileName = path;

    // Pausing prerolls the pipeline; get_state then waits up to kOpenTimeout, and anything but
    // SUCCESS, including a change still pending at the timeout, is an error.
    QString error = d->setState(GST_STATE_PAUSED);
    if (error.isEmpty() && gst_element_get_state(playbin, nullptr, nullptr, kOpenTimeout) != GST_STATE_CHANGE_SUCCESS) {
        std::lock_guard lock(d->mutex);
        error =
            d->streamError.isEmpty() ? QStringLiteral("The video file %1 cannot be played.").arg(path) : d->streamError;
    }
    gint videoStreams = 0;
    if (error.isEmpty())
        g_object_get(playbin, "n-video", &videoStreams, nullptr);
    if (error.isEmpty() && videoStreams == 0)
        error = QStringLiteral("The file %1 holds no video.").arg(path);
    // Closing also raises the generation, so an EOS or error already queued from this attempt is
    // ignored.
    if (!error.isEmpty())
        close();
    return error;
}

void MediaPlayer::close()
{
    if (d->playbin) {
        // The pipeline is stopped before the handler is detached.
        gst_element_set_state(d->playbin.get(), GST_STATE_NULL);
        gst::Ref<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(d->playbin.get())));
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
        d->playbin.reset();
    }
    ++d->generation;
    d->playing = false;
    d->fileName.clear();
    // Clearing the frame means that a delivery still pending shows nothing of the closed file.
    d->frames.clear();
    std::lock_guard lock(d->mutex);
    d->streamError.clear();
}

QString MediaPlayer::fileName() const
{
    return d->fileName;
}

QString MediaPlayer::play()
{
    QString error = d->setState(GST_STATE_PLAYING);
    // The playing flag follows only a successful request to play.
    d->playing = error.isEmpty();
    return error;
}

QString MediaPlayer::pause()
{
    // The flag is cleared even when the pause itself fails.
    d->playing = false;
    return d->setState(GST_STATE_PAUSED);
}

QString MediaPlayer::stop()
{
    QString error = pause();
    return error.isEmpty() ? seek(0) : error;
}

QString MediaPlayer::seek(qint64 positionMs)
{
    if (!d->playbin)
        return QStringLiteral("No video file is open.");
    // FLUSH discards queued data so that the new position shows at once, and KEY_UNIT lands on a
    // key frame, so the position reached can differ from the one asked for. A negative request is
    // clamped to 0, and 1500 ms becomes 1 500 000 000 ns.
    if (!gst_element_seek_simple(d->playbin.get(), GST_FORMAT_TIME,
            GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), qMax<qint64>(positionMs, 0) * GST_MSECOND))
        return QStringLiteral("The video %1 cannot be moved to %2 ms.").arg(d->fileName).arg(positionMs);
    return {};
}

bool MediaPlayer::isPlaying() const
{
    return d->playing;
}

qint64 MediaPlayer::positionMs() const
{
    gint64 position = 0;
    if (!d->playbin || !gst_element_query_position(d->playbin.get(), GST_FORMAT_TIME, &position))
        return -1;
    // Nanoseconds are cut down to whole milliseconds: 2 499 999 999 ns gives 2499.
    return position / GST_MSECOND;
}

qint64 MediaPlayer::durationMs() const
{
    gint64 duration = 0;
    // A negative duration means an unknown one.
    if (!d->playbin || !gst_element_query_duration(d->playbin.get(), GST_FORMAT_TIME, &duration) || duration < 0)
        return -1;
    return duration / GST_MSECOND;
}

bool MediaPlayer::hasSound() const
{
    if (!d->playbin)
        return false;
    gint sounds = 0;
    g_object_get(d->playbin.get(), "n-audio", &sounds, nullptr);
    return sounds > 0;
}

}
