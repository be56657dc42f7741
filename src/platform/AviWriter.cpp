/*
 * Encodes pushed QImages into a Motion JPEG AVI through a GStreamer pipeline of appsrc,
 * videoconvert, jpegenc, avimux and filesink. open validates the request, builds and starts the
 * pipeline and resets the state it shares with the pushing thread. push converts each frame to
 * RGB888, stamps it relative to the first frame and hands it to appsrc. finish sends end of
 * stream, waits for the muxer to close the file and tears the pipeline down; the mutex guards the
 * fields push and finish both touch.
 */
#include "platform/AviWriter.h"

#include "platform/GstSupport.h"

#include <gst/app/gstappsrc.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace platform {

struct AviWriter::Impl {
    gst::Ref<GstElement> pipeline;
    GstElement* source = nullptr;  // owned by the pipeline
    QString path;
    QSize size;
    int rateNum = 0;
    int rateDen = 1;
    AviPacing pacing = AviPacing::Live;
    // The appsrc max-bytes limit computed in open; waitForRoom treats a level at or above it as a
    // full queue.
    guint64 queueBytes = 0;

    // Shared with the pushing thread.
    std::mutex mutex;
    // True from a successful open until finish, or until an every-frame wait fails; push drops
    // every frame while it is false.
    bool accepting = false;
    bool started = false;
    // Time stamp of the first frame pushed since open; later stamps are made relative to it so the
    // clip starts at zero.
    quint64 firstTime = 0;
    quint64 frames = 0;
    // Why the pipeline failed while an every-frame writer waited for room; finish() reports it.
    QString failure;

    // Waits until the queue has room for a frame; false when the pipeline failed or stopped taking frames.
    bool waitForRoom();
};

bool AviWriter::Impl::waitForRoom()
{
    constexpr int kStalledMs = 30000;
    gst::Ref<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline.get())));
    guint64 level = gst_app_src_get_current_level_bytes(GST_APP_SRC(source));
    int waited = 0;
    // This runs under push's lock, so a finish on the other thread waits until it returns. Each
    // pass waits 5 ms for an error message, then reads the level again: any drop resets the stall
    // count, while a level that stays or grows adds 5 ms. With the encoder frozen, 6000 passes
    // reach kStalledMs and the wait gives up.
    while (level >= queueBytes) {
        // The wait for an error is the pause between two looks at the queue.
        if (gst::Ref<GstMessage> message{gst_bus_timed_pop_filtered(bus.get(), 5 * GST_MSECOND, GST_MESSAGE_ERROR)}) {
            failure = QStringLiteral("The clip %1 could not be written: %2").arg(path, gst::messageText(message.get()));
            return false;
        }
        const guint64 now = gst_app_src_get_current_level_bytes(GST_APP_SRC(source));
        waited = now < level ? 0 : waited + 5;
        if (waited >= kStalledMs) {
            failure = QStringLiteral("The clip encoder of %1 stopped taking pictures.").arg(path);
            return false;
        }
        level = now;
    }
    return true;
}

AviWriter::AviWriter() : d(std::make_unique<Impl>()) {}

AviWriter::~AviWriter()
{
    if (isOpen())
        finish();
}

QString AviWriter::open(
    const QString& path, int width, int height, int rateNum, int rateDen, int jpegQuality, AviPacing pacing)
{
    if (isOpen())
        return QStringLiteral("The clip %1 is still being written.").arg(d->path);
    if (width < 1 || height < 1 || rateNum < 1 || rateDen < 1)
        return QStringLiteral("A clip needs a picture size and a frame rate.");
    // The AVI muxer takes no smaller or larger pictures.
    if (width < 16 || height < 16 || width > 4096 || height > 4096)
        return QStringLiteral("A clip's pictures must measure 16 to 4096 pixels a side, not %1 x %2.")
            .arg(width)
            .arg(height);
    if (jpegQuality < 1 || jpegQuality > 100)
        return QStringLiteral("The picture quality must lie between 1 and 100.");
    const QFileInfo file(path);
    // An empty path is refused; otherwise only the folder must exist, because filesink creates the
    // file once the pipeline starts.
    if (path.isEmpty() || !file.dir().exists())
        return QStringLiteral("The folder of the clip %1 does not exist.").arg(path);
    gst::ensureInitialised();

    // format=time makes appsrc read buffer stamps as nanoseconds; is-live marks a live stream,
    // which every-frame pacing turns off below.
    const QString description =
        QStringLiteral("appsrc name=src format=time is-live=true ! videoconvert ! jpegenc name=enc ! avimux ! "
                       "filesink name=file");
    GError* parseError = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &parseError);
    // Any parse error counts as failure, even when the parser still returned a pipeline, which is
    // then released.
    if (parseError) {
        const QString why = QString::fromUtf8(parseError->message);
        g_error_free(parseError);
        if (pipeline)
            gst_object_unref(pipeline);
        return QStringLiteral("The clip encoder cannot be built: %1").arg(why);
    }
    d->pipeline.reset(pipeline);
    // Sinks the floating reference the parser returned, so the one reference is the one
    // d->pipeline now holds.
    gst_object_ref_sink(pipeline);

    d->source = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    gst_object_unref(d->source);
    gst::Ref<GstElement> encoder(gst_bin_get_by_name(GST_BIN(pipeline), "enc"));
    gst::Ref<GstElement> sink(gst_bin_get_by_name(GST_BIN(pipeline), "file"));
    g_object_set(encoder.get(), "quality", jpegQuality, nullptr);
    g_object_set(sink.get(), "location", QFile::encodeName(file.absoluteFilePath()).constData(), nullptr);
    gst::Ref<GstCaps> caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", "width", G_TYPE_INT,
                                               width, "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION,
                                               rateNum, rateDen, nullptr));
    // Two seconds of pictures (at most 256 MB) may wait for the encoder; past that a live stream drops the oldest
    // rather than stall, and frames from memory wait for room.
    const guint64 frameBytes = guint64(width) * height * 3;
    // rateNum / rateDen is integer division plus one, so 30000/1001 counts as 30 frames. For 640 x
    // 480 at 30/1: 921,600 bytes a frame x 2 x 31 = 57,139,200 bytes; 1920 x 1080 at 60/1 would
    // need 758,937,600 and is capped at 268,435,456.
    const guint64 queueBytes = qMin<guint64>(frameBytes * 2 * (rateNum / rateDen + 1), guint64(256) << 20);
    // block is off, so push_buffer never waits: a live source drops its oldest buffers past
    // max-bytes, while every-frame pacing waits in waitForRoom instead.
    g_object_set(d->source, "caps", caps.get(), "max-bytes", queueBytes, "block", FALSE, nullptr);
    if (pacing == AviPacing::Live)
        g_object_set(d->source, "leaky-type", GST_APP_LEAKY_TYPE_DOWNSTREAM, nullptr);
    else
        g_object_set(d->source, "is-live", FALSE, nullptr);

    // Pops an error the failed start has already posted, without waiting, to add its text; the
    // state goes back to NULL before the pipeline is dropped, so isOpen stays false.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        QString why = QStringLiteral("The clip %1 cannot be created.").arg(path);
        gst::Ref<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline)));
        if (gst::Ref<GstMessage> message{gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR)})
            why += QLatin1Char(' ') + gst::messageText(message.get());
        gst_element_set_state(pipeline, GST_STATE_NULL);
        d->pipeline.reset();
        d->source = nullptr;
        return why;
    }
    d->path = path;
    d->size = QSize(width, height);
    d->rateNum = rateNum;
    d->rateDen = rateDen;
    d->pacing = pacing;
    d->queueBytes = queueBytes;
    std::lock_guard lock(d->mutex);
    d->failure.clear();
    d->accepting = true;
    d->started = false;
    d->frames = 0;
    return {};
}

void AviWriter::push(const QImage& frame, quint64 timeNs)
{
    std::lock_guard lock(d->mutex);
    // Frames before open, after finish, after a failed wait, or of another size are dropped
    // without a word.
    if (!d->accepting || frame.size() != d->size)
        return;
    if (d->pacing == AviPacing::EveryFrame && !d->waitForRoom()) {
        d->accepting = false;
        return;
    }
    // An RGB888 frame is held as a shallow QImage copy; any other format is converted, matching
    // the RGB caps set in open.
    QImage* held = new QImage(frame.format() == QImage::Format_RGB888 ? frame
                                                                         : frame.convertToFormat(QImage::Format_RGB888));
    if (!d->started) {
        d->started = true;
        d->firstTime = timeNs;
    }
    // The buffer borrows the picture's pixels (shared, not copied) and lets go of them when the encoder is done.
    GstBuffer* buffer = gst_buffer_new_wrapped_full(
        GST_MEMORY_FLAG_READONLY, const_cast<uchar*>(held->constBits()), held->sizeInBytes(), 0,
        held->sizeInBytes(), held, [](gpointer image) { delete static_cast<QImage*>(image); });
    // Stamps earlier than the first frame clamp to zero rather than wrap around.
    GST_BUFFER_PTS(buffer) = timeNs >= d->firstTime ? timeNs - d->firstTime : 0;
    // Each frame lasts one frame period: at 30/1 that is 1,000,000,000 x 1 / 30 = 33,333,333 ns.
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale_int(GST_SECOND, d->rateDen, d->rateNum);
    if (gst_app_src_push_buffer(GST_APP_SRC(d->source), buffer) == GST_FLOW_OK)
        ++d->frames;
}

QString AviWriter::finish(int timeoutMs)
{
    if (!isOpen())
        return QStringLiteral("No clip is being written.");
    quint64 frames = 0;
    QString error;
    {
        // Stops further pushes and copies the count and any failure under the lock, so the wait
        // for the bus below runs without holding it.
        std::lock_guard lock(d->mutex);
        d->accepting = false;
        frames = d->frames;
        error = d->failure;
    }
    // A pipeline that already failed has no end of stream to wait for.
    if (error.isEmpty()) {
        gst_app_src_end_of_stream(GST_APP_SRC(d->source));
        gst::Ref<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(d->pipeline.get())));
        // Waits up to timeoutMs for the muxer's end of stream or for an error, whichever the bus
        // delivers first.
        gst::Ref<GstMessage> message(gst_bus_timed_pop_filtered(
            bus.get(), GstClockTime(timeoutMs) * GST_MSECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        if (!message)
            error = QStringLiteral("The clip %1 was not finished within %2 ms.").arg(d->path).arg(timeoutMs);
        else if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
            error = QStringLiteral("The clip %1 could not be written: %2")
                        .arg(d->path, gst::messageText(message.get()));
    }
    // Closes the file.
    gst_element_set_state(d->pipeline.get(), GST_STATE_NULL);
    d->pipeline.reset();
    d->source = nullptr;
    // The file is removed only when nothing else failed; an error from writing is reported as it
    // is.
    if (error.isEmpty() && frames == 0) {
        // A clip without a single picture is no video: it is not left behind as one.
        QFile::remove(d->path);
        error = QStringLiteral("No picture was recorded into the clip %1.").arg(d->path);
    }
    d->path.clear();
    return error;
}

bool AviWriter::isOpen() const
{
    return bool(d->pipeline);
}

QString AviWriter::path() const
{
    return d->path;
}

}
