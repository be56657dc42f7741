/*
 * Runs one capture device as a GStreamer pipeline: the device's source, a caps filter, a JPEG
 * decoder when needed, a converter to RGB, and an app sink whose callback keeps each frame. build
 * assembles and links the pipeline, start sets it playing and waits under the mutex for a first
 * frame or an error, and teardown sets it to NULL and clears the shared state. The
 * streaming-thread callbacks onSample and onBusMessage share frames, streamError, the rate, the
 * writer and the tap with the session's thread under one mutex and condition variable. Bus errors
 * reach the session's thread as queued calls, and a generation counter makes calls left over from
 * a stopped pipeline do nothing.
 */
#include "platform/CaptureSession.h"

#include "platform/AviWriter.h"
#include "platform/CaptureSource.h"
#include "platform/LatestFrame.h"

#include <gst/app/gstappsink.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace platform {

struct CaptureSession::Impl {
    CaptureSession* q = nullptr;
    QString deviceName;
    std::optional<VideoFormat> format;

    gst::Ref<GstElement> pipeline;
    // The caps filter behind the source, owned by the pipeline: its output is what the device sends.
    GstElement* sourceFilter = nullptr;
    // The device's own element, owned by the pipeline.
    GstElement* sourceElement = nullptr;
    // Set by start before the pipeline plays and cleared by teardown; only the session's thread
    // reads or writes it.
    bool running = false;

    // Holds the newest frame; its frameReady signal is forwarded as the session's own by the
    // constructor.
    LatestFrame frames;
    // Shared with the streaming threads.
    std::mutex mutex;
    std::condition_variable frameCame;
    QString streamError;
    // The frame rate taken from the first sample's caps; 0/1 means not known yet or not fixed, and
    // startRecording then times the clip at 30/1.
    int rateNum = 0;
    int rateDen = 1;
    // Non-null only while recording; onSample pushes every frame into it while holding the mutex.
    std::unique_ptr<AviWriter> writer;
    FrameTap tap;
    // Calls posted by a pipeline that has since been stopped are ignored.
    std::atomic<quint64> generation {0};

    // Static trampolines for the C callbacks: data is the Impl registered in build, so the Impl
    // must outlive the pipeline, which teardown ensures.
    static GstFlowReturn newSample(GstAppSink* sink, gpointer data);
    static GstBusSyncReply busMessage(GstBus* bus, GstMessage* message, gpointer data);

    QString build();
    void teardown();
    void onSample(GstSample* sample);
    void onBusMessage(GstMessage* message);
    void failRunning(quint64 gen);
};

namespace {

// A device left to choose its own format that sends only Motion JPEG needs a decoder in front of the converter.
bool offersOnlyJpeg(GstCaps* caps)
{
    // A raw structure anywhere means the converter can take the output directly, so the loop ends
    // with false at once. For example, {image/jpeg, video/x-raw} gives false, {image/jpeg} gives
    // true, and empty caps give false.
    bool jpeg = false;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        if (gst_structure_has_name(s, "video/x-raw"))
            return false;
        jpeg = jpeg || gst_structure_has_name(s, "image/jpeg");
    }
    return jpeg;
}

GstElement* makeElement(const char* factory, QString* missing)
{
    GstElement* e = gst_element_factory_make(factory, nullptr);
    // Only the first element that is missing is named, so the error always refers to the first
    // failed factory; missing must not be null.
    if (!e && missing->isEmpty())
        *missing = QStringLiteral("The GStreamer element \"%1\" is not installed.").arg(QString::fromLatin1(factory));
    return e;
}

}

GstFlowReturn CaptureSession::Impl::newSample(GstAppSink* sink, gpointer data)
{
    // The pulled sample is owned by the Ref and released at scope end; OK is returned even without
    // a sample so streaming goes on.
    gst::Ref<GstSample> sample(gst_app_sink_pull_sample(sink));
    if (sample)
        static_cast<Impl*>(data)->onSample(sample.get());
    return GST_FLOW_OK;
}

GstBusSyncReply CaptureSession::Impl::busMessage(GstBus*, GstMessage* message, gpointer data)
{
    static_cast<Impl*>(data)->onBusMessage(message);
    // Dropping the message means it is handled on the posting thread and never queued, so no bus
    // watch or main loop is needed.
    return GST_BUS_DROP;
}

QString CaptureSession::Impl::build()
{
    QString error;
    // A new source element is made on every build, so each start negotiates afresh with the
    // device.
    auto source = gst::createCaptureSource(deviceName, &error);
    if (!source)
        return error;
    gst::Ref<GstCaps> wanted;
    if (format) {
        wanted = gst::capsOf(*format);
        // A requested format that does not overlap what the device offers fails here, before any
        // pipeline exists.
        if (!wanted || !gst_caps_can_intersect(wanted.get(), source->caps.get()))
            return QStringLiteral("The capture device \"%1\" does not offer the format %2.")
                .arg(deviceName, format->label());
    }

    pipeline.reset(gst_pipeline_new(nullptr));
    // Sinks the floating reference so the Ref owns the pipeline.
    gst_object_ref_sink(pipeline.get());
    GstElement* filter = makeElement("capsfilter", &error);
    // With a chosen format its media type decides; left to choose, the device's offered caps
    // decide.
    const bool jpeg = format ? format->mediaType == VideoFormat::kJpeg : offersOnlyJpeg(source->caps.get());
    GstElement* decoder = jpeg ? makeElement("jpegdec", &error) : nullptr;
    GstElement* convert = makeElement("videoconvert", &error);
    GstElement* sink = makeElement("appsink", &error);
    // Elements that were created are added even when another one failed, so the pipeline owns them
    // and releases them when start's stop tears it down.
    for (GstElement* e : {filter, decoder, convert, sink})
        if (e)
            gst_bin_add(GST_BIN(pipeline.get()), e);
    if (!error.isEmpty())
        return error;
    // The source is added only once every other element exists.
    gst_bin_add(GST_BIN(pipeline.get()), source->element.get());
    // Left to choose, the device still streams in a format it offers (the test pattern would send RGB straight to
    // the converter), so what it streams can be chosen or kept in a preset again.
    g_object_set(filter, "caps", wanted ? wanted.get() : source->caps.get(), nullptr);
    // Borrowed pointers into the pipeline, valid only until teardown clears them.
    sourceFilter = filter;
    sourceElement = source->element.get();

    gst::Ref<GstCaps> rgb(gst_caps_from_string("video/x-raw, format=(string)RGB"));
    // The newest frame only: a slow reader never holds the device back.
    g_object_set(sink, "caps", rgb.get(), "sync", FALSE, "max-buffers", 1, "drop", TRUE, nullptr);
    // Only new_sample is set; the zero-initialised rest stays unused.
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = newSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);

    // Order: source, filter, decoder when present, converter, sink; if any link fails the device
    // cannot feed the sink.
    const bool linked = decoder ? gst_element_link_many(source->element.get(), filter, decoder, convert, sink, nullptr)
                                : gst_element_link_many(source->element.get(), filter, convert, sink, nullptr);
    if (!linked)
        return QStringLiteral("The capture device \"%1\" cannot be connected.").arg(deviceName);

    gst::Ref<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline.get())));
    // The sync handler runs on whichever thread posts the message, usually a streaming thread.
    gst_bus_set_sync_handler(bus.get(), busMessage, this, nullptr);
    return {};
}

// Order matters: going to NULL first stops all callbacks, then the handler is removed, then the
// generation is bumped so queued failRunning calls from this pipeline return early.
void CaptureSession::Impl::teardown()
{
    if (pipeline) {
        // Joins the streaming threads: no callback runs after this.
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        gst::Ref<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline.get())));
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
        pipeline.reset();
    }
    sourceFilter = nullptr;
    sourceElement = nullptr;
    ++generation;
    running = false;
    // The fields below are shared with the streaming threads, so they are cleared under the lock.
    std::lock_guard lock(mutex);
    frames.clear();
    streamError.clear();
    rateNum = 0;
    rateDen = 1;
}

void CaptureSession::Impl::onSample(GstSample* sample)
{
    QImage image = gst::rgbImage(sample);
    // An image that cannot be converted is skipped without waking waiters.
    if (image.isNull())
        return;
    {
        // Under the session's lock, so that a wait for the first frame cannot miss it.
        std::lock_guard lock(mutex);
        frames.put(image);
        // The rate is read only once per run. A missing or non-positive framerate, such as the 0/1
        // of a variable-rate device, leaves 0/1.
        if (rateNum == 0) {
            const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
            if (!gst_structure_get_fraction(s, "framerate", &rateNum, &rateDen) || rateNum <= 0) {
                rateNum = 0;
                rateDen = 1;
            }
        }
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        // Without a valid presentation time the frame is stamped 0.
        const quint64 timeNs = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : 0;
        if (writer)
            writer->push(image, timeNs);
        if (tap)
            tap(image, timeNs);
    }
    // Waiters are woken after the lock is released, so they can take it at once.
    frameCame.notify_all();
}

void CaptureSession::Impl::onBusMessage(GstMessage* message)
{
    QString text;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        text = gst::messageText(message);
    else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
        text = QStringLiteral("The capture device \"%1\" stopped sending pictures.").arg(deviceName);
    else
        return;
    {
        std::lock_guard lock(mutex);
        // Only the first error or end of stream is kept and posted; later messages change nothing.
        if (!streamError.isEmpty())
            return;
        streamError = text;
    }
    frameCame.notify_all();
    // The generation is captured when posting, so a pipeline torn down before the call runs is
    // recognised as stale.
    const quint64 gen = generation;
    QMetaObject::invokeMethod(
        q, [this, gen] { failRunning(gen); }, Qt::QueuedConnection);
}

void CaptureSession::Impl::failRunning(quint64 gen)
{
    // Ignored when the call is stale or the session has already stopped.
    if (gen != generation || !running)
        return;
    QString text;
    {
        std::lock_guard lock(mutex);
        text = streamError;
    }
    // Stops before emitting, so slots find the session stopped and the device released.
    q->stop();
    emit q->errorOccurred(text);
}

CaptureSession::CaptureSession(QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    connect(&d->frames, &LatestFrame::frameReady, this, &CaptureSession::frameReady);
}

CaptureSession::~CaptureSession()
{
    stop();
}

void CaptureSession::setDevice(const QString& deviceName)
{
    d->deviceName = deviceName;
}

QString CaptureSession::device() const
{
    return d->deviceName;
}

void CaptureSession::setFormat(const std::optional<VideoFormat>& format)
{
    d->format = format;
}

std::optional<VideoFormat> CaptureSession::format() const
{
    return d->format;
}

QString CaptureSession::start(int firstFrameTimeoutMs)
{
    // Releases any previous device and resets the generation before building anew.
    stop();
    if (d->deviceName.isEmpty())
        return QStringLiteral("No capture device is chosen.");
    QString error = d->build();
    if (error.isEmpty()) {
        d->running = true;
        const GstStateChangeReturn ret = gst_element_set_state(d->pipeline.get(), GST_STATE_PLAYING);
        std::unique_lock lock(d->mutex);
        // The wait is skipped when the state change failed outright; running out of time is not an
        // error.
        if (ret != GST_STATE_CHANGE_FAILURE)
            d->frameCame.wait_for(lock, std::chrono::milliseconds(firstFrameTimeoutMs),
                [this] { return !d->frames.frame().isNull() || !d->streamError.isEmpty(); });
        // An error from the stream takes precedence over the generic text for a failed state
        // change.
        error = d->streamError;
        if (error.isEmpty() && ret == GST_STATE_CHANGE_FAILURE)
            error = QStringLiteral("The capture device \"%1\" cannot be started.").arg(d->deviceName);
    }
    // Any failure tears everything down, so nothing is left running or holding the device.
    if (!error.isEmpty())
        stop();
    return error;
}

void CaptureSession::stop()
{
    if (isRecording())
        stopRecording();
    d->teardown();
}

bool CaptureSession::isRunning() const
{
    return d->running;
}

std::optional<VideoFormat> CaptureSession::streamFormat() const
{
    // The filter's source pad carries the caps agreed with the device, before decoding or
    // conversion.
    if (!d->running || !d->sourceFilter)
        return std::nullopt;
    gst::Ref<GstPad> pad(gst_element_get_static_pad(d->sourceFilter, "src"));
    gst::Ref<GstCaps> caps(pad ? gst_pad_get_current_caps(pad.get()) : nullptr);
    if (!caps)
        return std::nullopt;
    gchar* text = gst_caps_to_string(caps.get());
    const QString capsText = QString::fromUtf8(text);
    g_free(text);
    // Caps that this layer cannot express as a VideoFormat give nothing.
    return VideoFormat::fromText(capsText, nullptr);
}

CaptureControls CaptureSession::controls() const
{
    return d->running ? CaptureControls(d->sourceElement) : CaptureControls();
}

FrameGrab CaptureSession::grabFrame(int timeoutMs)
{
    if (!d->running)
        return {{}, QStringLiteral("The capture device is not running.")};
    std::unique_lock lock(d->mutex);
    // Same predicate as start: returns at once when a frame is already there.
    d->frameCame.wait_for(lock, std::chrono::milliseconds(timeoutMs),
        [this] { return !d->frames.frame().isNull() || !d->streamError.isEmpty(); });
    // A stream error wins even over an older frame.
    if (!d->streamError.isEmpty())
        return {{}, d->streamError};
    const QImage frame = d->frames.frame();
    if (frame.isNull())
        return {{}, QStringLiteral("No picture came from the capture device within %1 ms.").arg(timeoutMs)};
    return {frame, {}};
}

QString CaptureSession::startRecording(const QString& path, int jpegQuality)
{
    if (!d->running)
        return QStringLiteral("The capture device is not running.");
    if (isRecording())
        return QStringLiteral("A clip is already being recorded.");
    QSize size;
    int rateNum = 0;
    int rateDen = 1;
    {
        std::lock_guard lock(d->mutex);
        // The clip's size is fixed from the latest frame, so later frames must match it.
        size = d->frames.frame().size();
        rateNum = d->rateNum;
        rateDen = d->rateDen;
    }
    if (size.isEmpty())
        return QStringLiteral("No picture came from the capture device yet.");
    if (rateNum <= 0) {
        // A device of variable rate: the clip is timed at the common video rate.
        rateNum = 30;
        rateDen = 1;
    }
    // The file is opened outside the lock so the streaming thread is not held up, then installed
    // under the lock so the next onSample starts pushing into it.
    auto writer = std::make_unique<AviWriter>();
    const QString error = writer->open(path, size.width(), size.height(), rateNum, rateDen, jpegQuality);
    if (!error.isEmpty())
        return error;
    std::lock_guard lock(d->mutex);
    d->writer = std::move(writer);
    return {};
}

QString CaptureSession::stopRecording(int timeoutMs)
{
    std::unique_ptr<AviWriter> writer;
    {
        std::lock_guard lock(d->mutex);
        // Taken out under the lock so onSample stops pushing. finish then runs outside the lock,
        // for up to timeoutMs, without stalling the stream.
        writer = std::move(d->writer);
    }
    if (!writer)
        return QStringLiteral("No clip is being recorded.");
    return writer->finish(timeoutMs);
}

void CaptureSession::setFrameTap(FrameTap tap)
{
    // Replaced under the lock that onSample holds while calling the tap, so no call of the old tap
    // follows this return.
    std::lock_guard lock(d->mutex);
    d->tap = std::move(tap);
}

bool CaptureSession::isRecording() const
{
    std::lock_guard lock(d->mutex);
    // Locked because startRecording and stopRecording swap the writer while the streaming thread
    // reads it.
    return d->writer != nullptr;
}

}
