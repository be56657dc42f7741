#include "platform/ClipEncoder.h"

#include "platform/AviClip.h"
#include "platform/CaptureSession.h"
#include "platform/ClipSound.h"
#include "platform/DurableFiles.h"

#include <gst/app/gstappsrc.h>
#include <gst/pbutils/pbutils.h>

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace platform {

namespace {
// Pictures the sound may run ahead of the pictures while recording.
constexpr qint64 kSoundLead = 5;
}

ClipInputStatus clipInputStatus(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return ClipInputStatus::Unreadable;
    file.close();
    gst::ensureInitialised();
    gst::Ref<GstDiscoverer> discoverer(gst_discoverer_new(10 * GST_SECOND, nullptr));
    if (!discoverer)
        return ClipInputStatus::Unsupported;
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer.get(), uri.constData(), nullptr);
    if (!info)
        return ClipInputStatus::Unsupported;
    bool video = false;
    if (gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        GList* streams = gst_discoverer_info_get_video_streams(info);
        for (GList* s = streams; s; s = s->next)
            video = video || !gst_discoverer_video_info_is_image(GST_DISCOVERER_VIDEO_INFO(s->data));
        gst_discoverer_stream_info_list_free(streams);
    }
    g_object_unref(info);
    return video ? ClipInputStatus::Usable : ClipInputStatus::Unsupported;
}

struct ClipEncoder::Impl {
    ClipEncoder* q = nullptr;
    gst::Ref<GstElement> pipeline;
    GstElement* source = nullptr;  // live: the appsrc, owned by the pipeline
    GstElement* convert = nullptr; // file: where the decoded video goes in
    QPointer<CaptureSession> session;
    // A live clip's sound; none for a file or a clip without sound.
    std::unique_ptr<ClipSound> sound;
    QString soundProblem; // why a clip that should have sound has none (or lost it), said once
    QString output;
    QString partial; // the file being written, named output once finished
    std::unique_ptr<WritebackAhead> writeback; // of partial, fed by the file sink's streaming thread
    // The length of the clip that last finished; -1 while none has (or it was no clip).
    int finishedSeconds = -1;
    bool live = false;
    bool paused = false;
    // Calls posted by a clip that has since ended are ignored.
    std::atomic<quint64> generation {0};

    // Shared with the streaming threads.
    std::mutex mutex;
    std::condition_variable endCame;
    bool ended = false;
    QString streamError;
    QString streamReason; // the pipeline's own words for streamError
    QString soundReason;  // the sound input's words for its failure
    QSize size;
    int rateNum = 30;
    int rateDen = 1;
    bool accepting = false;
    bool skipping = false;
    bool started = false;
    bool gap = false;
    quint64 firstTime = 0;
    quint64 lastTime = 0;
    quint64 skipped = 0;
    quint64 lastPts = 0;
    qint64 pushed = 0;
    QImage lastFrame; // RGB888

    static GstBusSyncReply busMessage(GstBus*, GstMessage* message, gpointer data);
    static void decodedPad(GstElement*, GstPad* pad, gpointer data);
    static GstPadProbeReturn toFile(GstPad*, GstPadProbeInfo* info, gpointer data);
    QString build(GstElement* head, const ClipOptions& options, double framesPerSecond);
    QString startLive(const ClipOptions& options, bool withSound);
    void loseSound(const QString& why);
    quint64 frameNs() const { return gst_util_uint64_scale_int(GST_SECOND, rateDen, rateNum); }
    QString play();
    void push(const QImage& frame, quint64 timeNs);
    void pushPicture(quint64 pts); // lastFrame at that time
    void complete(quint64 gen);
    void teardown();
};

GstBusSyncReply ClipEncoder::Impl::busMessage(GstBus*, GstMessage* message, gpointer data)
{
    auto* self = static_cast<Impl*>(data);
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR)
        return GST_BUS_DROP;
    // A sound input that fails ends the sound, not the clip.
    if (type == GST_MESSAGE_ERROR && self->sound && self->sound->owns(message)) {
        const QString reason = gst::messageText(message);
        {
            std::lock_guard lock(self->mutex);
            self->soundReason = reason;
        }
        self->sound->cutOff();
        const quint64 gen = self->generation;
        QMetaObject::invokeMethod(
            self->q,
            [self, gen, reason] {
                if (gen == self->generation)
                    self->loseSound(reason);
            },
            Qt::QueuedConnection);
        return GST_BUS_DROP;
    }
    {
        std::lock_guard lock(self->mutex);
        if (self->ended)
            return GST_BUS_DROP;
        self->ended = true;
        if (type == GST_MESSAGE_ERROR) {
            self->streamReason = gst::messageText(message);
            self->streamError =
                QStringLiteral("The clip %1 could not be encoded: %2").arg(self->output, self->streamReason);
        }
    }
    self->endCame.notify_all();
    const quint64 gen = self->generation;
    QMetaObject::invokeMethod(
        self->q, [self, gen] { self->complete(gen); }, Qt::QueuedConnection);
    return GST_BUS_DROP;
}

void ClipEncoder::Impl::decodedPad(GstElement*, GstPad* pad, gpointer data)
{
    auto* self = static_cast<Impl*>(data);
    gst::Ref<GstCaps> caps(gst_pad_get_current_caps(pad));
    if (!caps || !gst_structure_has_name(gst_caps_get_structure(caps.get(), 0), "video/x-raw"))
        return;
    gst::Ref<GstPad> sinkPad(gst_element_get_static_pad(self->convert, "sink"));
    if (!gst_pad_is_linked(sinkPad.get()))
        gst_pad_link(pad, sinkPad.get());
}

GstPadProbeReturn ClipEncoder::Impl::toFile(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    static_cast<Impl*>(data)->writeback->written(qint64(gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info))));
    return GST_PAD_PROBE_OK;
}

// Builds head ! videoconvert ! queue ! encoder ! avimux ! filesink, head already in the pipeline. The queue puts
// the encoder on a thread of its own, so decoding (or converting) the next picture overlaps encoding this one.
QString ClipEncoder::Impl::build(GstElement* head, const ClipOptions& options, double framesPerSecond)
{
    QString error;
    gst::Ref<GstElement> encoder = gst::createClipEncoder(options, framesPerSecond, &error);
    if (!encoder)
        return error;
    convert = gst::addElement(pipeline.get(), "videoconvert", &error);
    GstElement* queue = gst::addElement(pipeline.get(), "queue", &error);
    gst_bin_add(GST_BIN(pipeline.get()), encoder.get());
    // With sound the muxer holds the pictures back until the sound runs about half a second ahead of them. They
    // wait there encoded: as raw pictures they would fill the source's queue, which drops pictures past two seconds,
    // and the clip's end would wait for them to be encoded.
    const bool withSound = live && !options.soundInput.isEmpty();
    GstElement* encodedQueue = withSound ? gst::addElement(pipeline.get(), "queue", &error) : nullptr;
    GstElement* muxer = gst::addElement(pipeline.get(), "avimux", &error);
    GstElement* file = gst::addElement(pipeline.get(), "filesink", &error);
    if (!error.isEmpty())
        return error;
    // A couple of pictures are enough to keep both threads busy; more only hold memory.
    g_object_set(queue, "max-size-buffers", 2, "max-size-bytes", 0, "max-size-time", guint64(0), nullptr);
    if (encodedQueue)
        g_object_set(encodedQueue, "max-size-buffers", 0, "max-size-bytes", 0, "max-size-time", 5 * GST_SECOND,
            nullptr);
    // The clip is recorded under a hidden name and takes its own once it is finished: a crash or a kill never
    // leaves a cut clip under a clip's name.
    partial = partialNameFor(QFileInfo(output).absoluteFilePath());
    g_object_set(file, "location", QFile::encodeName(partial).constData(), "sync", FALSE, nullptr);
    // The clip goes to the disk while it is recorded, so making it durable at its end waits for little.
    writeback = std::make_unique<WritebackAhead>(partial);
    gst::Ref<GstPad> fileInput(gst_element_get_static_pad(file, "sink"));
    gst_pad_add_probe(fileInput.get(), GST_PAD_PROBE_TYPE_BUFFER, toFile, this, nullptr);
    if (head && !gst_element_link(head, convert))
        return QStringLiteral("The clip encoder cannot take the pictures of its source.");
    GstElement* encoded = encodedQueue ? encodedQueue : encoder.get();
    if (!gst_element_link_many(convert, queue, encoder.get(), nullptr)
        || (encodedQueue && !gst_element_link(encoder.get(), encodedQueue))
        || !gst_element_link_many(encoded, muxer, file, nullptr))
        return QStringLiteral("The encoder %1 cannot write into an AVI file.").arg(options.codec);
    if (withSound) {
        QString why;
        sound = ClipSound::add(pipeline.get(), muxer, options, framesPerSecond, &why);
        if (!sound)
            soundProblem = why;
    }
    gst::Ref<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline.get())));
    gst_bus_set_sync_handler(bus.get(), busMessage, this, nullptr);
    return {};
}

QString ClipEncoder::Impl::play()
{
    finishedSeconds = -1;
    {
        std::lock_guard lock(mutex);
        ended = false;
        streamError.clear();
        streamReason.clear();
        soundReason.clear();
        accepting = live;
        skipping = started = gap = false;
        firstTime = lastTime = skipped = lastPts = 0;
        pushed = 0;
    }
    paused = false;
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE)
        return {};
    // The bus handler has taken the reason (a folder that is gone or read-only) off the bus.
    std::lock_guard lock(mutex);
    return streamReason.isEmpty() ? QStringLiteral("The clip %1 cannot be started.").arg(output)
                                  : QStringLiteral("The clip %1 cannot be started: %2").arg(output, streamReason);
}

void ClipEncoder::Impl::push(const QImage& frame, quint64 timeNs)
{
    std::lock_guard lock(mutex);
    if (!accepting || frame.size() != size)
        return;
    if (skipping) {
        gap = true;
        return;
    }
    if (!started) {
        started = true;
        firstTime = lastTime = timeNs;
        if (sound)
            sound->open();
    }
    const quint64 frameNs = this->frameNs();
    // The time spent paused is left out; the clip goes on one frame after its last one.
    if (gap && timeNs > lastTime + frameNs)
        skipped += timeNs - lastTime - frameNs;
    gap = false;
    lastTime = timeNs;
    const quint64 pts = timeNs >= firstTime + skipped ? timeNs - firstTime - skipped : lastPts;
    lastFrame = frame.format() == QImage::Format_RGB888 ? frame : frame.convertToFormat(QImage::Format_RGB888);
    pushPicture(pts);
    // The sound keeps up with the pictures, a few ahead at most, but never runs on without them (a source that
    // ended, a stalled device).
    if (sound)
        sound->limit(quint64(pushed + kSoundLead) * frameNs, false);
}

void ClipEncoder::Impl::pushPicture(quint64 pts)
{
    auto* held = new QImage(lastFrame);
    // The buffer borrows the picture's pixels (shared, not copied) and lets go of them when the encoder is done.
    GstBuffer* buffer = gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<uchar*>(held->constBits()),
        held->sizeInBytes(), 0, held->sizeInBytes(), held, [](gpointer image) { delete static_cast<QImage*>(image); });
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DURATION(buffer) = frameNs();
    if (gst_app_src_push_buffer(GST_APP_SRC(source), buffer) == GST_FLOW_OK) {
        ++pushed;
        lastPts = pts;
    }
}

void ClipEncoder::Impl::teardown()
{
    if (session)
        session->setFrameTap({});
    session.clear();
    if (pipeline) {
        // Joins the streaming threads: nothing of this clip runs after it.
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        gst::Ref<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline.get())));
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
        pipeline.reset();
    }
    writeback.reset();
    sound.reset();
    source = nullptr;
    convert = nullptr;
    paused = false;
    ++generation;
    std::lock_guard lock(mutex);
    accepting = false;
}

void ClipEncoder::Impl::complete(quint64 gen)
{
    if (gen != generation || !pipeline)
        return;
    teardown();
    QString error;
    {
        std::lock_guard lock(mutex);
        error = streamError;
    }
    if (error.isEmpty()) {
        // The file's own structure says whether it is whole; reading its chunk headers is enough, the frames were
        // just written by the muxer.
        QFile file(partial);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            error = QStringLiteral("The clip %1 cannot be read: %2").arg(output, file.errorString());
        } else if (const AviClip clip = readAviStructure(file); !clip.ok()) {
            error = QStringLiteral("The clip %1 cannot be read: %2.").arg(output, clip.error);
        } else {
            finishedSeconds = int(clip.frameCount * qint64(clip.scale) / clip.rate);
        }
    }
    if (error.isEmpty())
        error = renameDurably(partial, output);
    // A file that is no clip is not left behind to look like one.
    if (!error.isEmpty())
        QFile::remove(partial);
    emit q->finished(error.isEmpty() ? 0 : 1, error);
}

ClipEncoder::ClipEncoder(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
}

ClipEncoder::~ClipEncoder()
{
    if (isEncoding()) {
        const QSignalBlocker quiet(this);
        finishNow();
    }
}

QString ClipEncoder::startLive(CaptureSession& session, const QString& outputPath, const ClipOptions& options)
{
    if (isEncoding())
        return QStringLiteral("A clip is already being encoded.");
    if (!session.isRunning())
        return QStringLiteral("The capture device is not running.");
    const FrameGrab grab = session.grabFrame();
    if (!grab.ok())
        return grab.error;
    const auto format = session.streamFormat();
    gst::ensureInitialised();
    d->output = outputPath;
    d->live = true;
    d->size = grab.image.size();
    d->rateNum = format && format->rateNum > 0 ? format->rateNum : 30;
    d->rateDen = format && format->rateNum > 0 ? format->rateDen : 1;
    d->soundProblem.clear();
    QString error = d->startLive(options, !options.soundInput.isEmpty());
    if (!error.isEmpty() && !options.soundInput.isEmpty()) {
        // A sound input that is busy or fails keeps no clip from being recorded: it is recorded without sound.
        QString reason;
        {
            std::lock_guard lock(d->mutex);
            reason = d->soundReason;
        }
        if (d->soundProblem.isEmpty())
            d->soundProblem = reason.isEmpty() ? error : reason;
        const QString problem = d->soundProblem;
        error = d->startLive(options, false);
        d->soundProblem = problem;
    }
    if (!error.isEmpty())
        return error;
    d->session = &session;
    session.setFrameTap([impl = d.get()](const QImage& frame, quint64 timeNs) { impl->push(frame, timeNs); });
    if (!d->soundProblem.isEmpty()) {
        const QString why = d->soundProblem;
        d->soundProblem.clear();
        QMetaObject::invokeMethod(
            this, [impl = d.get(), why, gen = quint64(d->generation)] {
                if (gen == impl->generation)
                    impl->loseSound(why);
            },
            Qt::QueuedConnection);
    }
    return {};
}

QString ClipEncoder::Impl::startLive(const ClipOptions& options, bool withSound)
{
    ClipOptions chosen = options;
    if (!withSound)
        chosen.soundInput.clear();
    pipeline.reset(gst_pipeline_new(nullptr));
    gst_object_ref_sink(pipeline.get());
    QString error;
    source = gst::addElement(pipeline.get(), "appsrc", &error);
    if (error.isEmpty())
        error = build(source, chosen, double(rateNum) / rateDen);
    if (error.isEmpty()) {
        gst::Ref<GstCaps> caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", "width", G_TYPE_INT,
            size.width(), "height", G_TYPE_INT, size.height(), "framerate", GST_TYPE_FRACTION, rateNum, rateDen,
            nullptr));
        // Two seconds of pictures (at most 256 MB) may wait for the encoder; past that the oldest are dropped
        // rather than stalling the capture stream.
        const guint64 frameBytes = guint64(size.width()) * size.height() * 3;
        const guint64 queueBytes = qMin<guint64>(frameBytes * 2 * (rateNum / rateDen + 1), guint64(256) << 20);
        g_object_set(source, "caps", caps.get(), "format", GST_FORMAT_TIME, "is-live", TRUE, "max-bytes", queueBytes,
            "block", FALSE, "leaky-type", GST_APP_LEAKY_TYPE_DOWNSTREAM, nullptr);
        error = play();
    }
    if (!error.isEmpty())
        teardown();
    return error;
}

void ClipEncoder::Impl::loseSound(const QString& why)
{
    if (!soundProblem.isEmpty())
        return;
    soundProblem = why;
    emit q->soundLost(QStringLiteral("The clip %1 is recorded without sound: %2").arg(output, why));
}

QString ClipEncoder::startFile(const QString& inputPath, const QString& outputPath, const ClipOptions& options)
{
    if (isEncoding())
        return QStringLiteral("A clip is already being encoded.");
    // Whether the file holds video shows in the pipeline itself: a file without any ends the clip with the reason.
    if (!QFileInfo(inputPath).isFile() || !QFileInfo(inputPath).isReadable())
        return QStringLiteral("The file %1 cannot be opened.").arg(inputPath);
    gst::ensureInitialised();
    d->output = outputPath;
    d->live = false;
    d->pipeline.reset(gst_pipeline_new(nullptr));
    gst_object_ref_sink(d->pipeline.get());
    QString error;
    GstElement* file = gst::addElement(d->pipeline.get(), "filesrc", &error);
    GstElement* decoder = gst::addElement(d->pipeline.get(), "decodebin", &error);
    if (error.isEmpty()) {
        g_object_set(file, "location", QFile::encodeName(inputPath).constData(), nullptr);
        gst_element_link(file, decoder);
        error = d->build(nullptr, options, 0);
    }
    if (error.isEmpty()) {
        g_signal_connect(decoder, "pad-added", G_CALLBACK(Impl::decodedPad), d.get());
        error = d->play();
    }
    if (!error.isEmpty())
        d->teardown();
    return error;
}

bool ClipEncoder::isEncoding() const
{
    return bool(d->pipeline);
}

QString ClipEncoder::outputPath() const
{
    return d->output;
}

void ClipEncoder::pause()
{
    if (!isEncoding() || d->paused)
        return;
    d->paused = true;
    if (d->live) {
        std::lock_guard lock(d->mutex);
        d->skipping = true;
        if (d->sound)
            d->sound->hold(true);
    } else {
        gst_element_set_state(d->pipeline.get(), GST_STATE_PAUSED);
    }
}

void ClipEncoder::resume()
{
    if (!isEncoding() || !d->paused)
        return;
    d->paused = false;
    if (d->live) {
        std::lock_guard lock(d->mutex);
        d->skipping = false;
        if (d->sound)
            d->sound->hold(false);
    } else {
        gst_element_set_state(d->pipeline.get(), GST_STATE_PLAYING);
    }
}

bool ClipEncoder::isPaused() const
{
    return d->paused;
}

void ClipEncoder::stop()
{
    if (!isEncoding())
        return;
    // The end has to flow through the pipeline, which a pause would hold.
    resume();
    if (d->live) {
        {
            std::lock_guard lock(d->mutex);
            d->accepting = false;
            // No more pictures come. Sound that came ahead of them is matched by the last picture held on; then
            // the sound ends as long as the pictures. It ends at once where it is that long already, since the
            // muxer holds the last pictures until the sound beside them has come.
            if (d->sound) {
                const quint64 frameNs = d->frameNs();
                const quint64 heard = d->sound->freeze();
                while (d->pushed > 0 && heard > quint64(d->pushed) * frameNs)
                    d->pushPicture(d->lastPts + frameNs);
                d->sound->limit(quint64(d->pushed) * frameNs, true);
            }
        }
        gst_app_src_end_of_stream(GST_APP_SRC(d->source));
    } else {
        gst_element_send_event(d->pipeline.get(), gst_event_new_eos());
    }
}

void ClipEncoder::finishNow(int timeoutMs)
{
    if (!isEncoding())
        return;
    stop();
    {
        std::unique_lock lock(d->mutex);
        if (!d->endCame.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return d->ended; })) {
            d->ended = true;
            d->streamError = QStringLiteral("The clip %1 was not finished within %2 ms.").arg(d->output).arg(timeoutMs);
        }
    }
    d->complete(d->generation);
}

int ClipEncoder::encodedSeconds() const
{
    if (!isEncoding())
        return d->finishedSeconds;
    if (d->live) {
        std::lock_guard lock(d->mutex);
        return int(d->lastPts / GST_SECOND);
    }
    gint64 position = 0;
    if (!gst_element_query_position(d->pipeline.get(), GST_FORMAT_TIME, &position) || position < 0)
        return -1;
    return int(position / gint64(GST_SECOND));
}

int ClipEncoder::progress() const
{
    if (!isEncoding() || d->live)
        return -1;
    gint64 position = 0;
    gint64 duration = 0;
    if (!gst_element_query_position(d->pipeline.get(), GST_FORMAT_TIME, &position)
        || !gst_element_query_duration(d->pipeline.get(), GST_FORMAT_TIME, &duration) || duration <= 0 || position < 0)
        return -1;
    return int(std::clamp<qint64>(position * 100 / duration, 0, 100));
}

qint64 ClipEncoder::framesPushed() const
{
    std::lock_guard lock(d->mutex);
    return d->pushed;
}

quint64 ClipEncoder::soundLength() const
{
    return d->sound ? d->sound->lengthNs() : 0;
}

}
