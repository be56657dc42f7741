/*
 * Makes video clips for the capture tests in two ways. recordTestClip runs the application's own
 * capture session on the test-pattern device for a set time. encodeTestClip has GStreamer encode a
 * fixed number of pattern frames into an AVI, with or without an encoder. Both return an empty
 * string on success and otherwise a reason. RecordedClipSuite records one one-second clip once per
 * suite into a temporary folder that all its tests share; the folder is deleted when the suite
 * ends.
 */
#include "support/ClipFixture.h"

#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"

#include <QFile>
#include <QThread>
#include <gst/gst.h>

QString recordTestClip(const QString& path, int milliseconds, int width, int height)
{
    platform::CaptureSession session;
    session.setDevice(platform::kTestPatternDevice);
    // Raw I420 at the given size and 30/1 frames per second.
    session.setFormat(platform::VideoFormat {platform::VideoFormat::kRaw, "I420", width, height, 30, 1});
    QString error = session.start();
    // Recording is started only once the session itself has started; the first error ends the
    // call.
    if (error.isEmpty())
        error = session.startRecording(path);
    if (!error.isEmpty())
        return error;
    // The clip's length comes from this sleep, so it is only roughly the requested number of
    // milliseconds.
    QThread::msleep(milliseconds);
    return session.stopRecording();
}

QString encodeTestClip(const QString& path, const QString& encoder, int frames, int width, int height,
    const QString& pattern)
{
    // GStreamer must be initialised before a pipeline description is parsed.
    gst_init(nullptr, nullptr);
    // The tests' own texts only: no outside input reaches this pipeline description.
    const QString description =
        QStringLiteral("videotestsrc num-buffers=%1 pattern=%2 ! video/x-raw,format=I420,width=%3,height=%4,"
                       "framerate=25/1 ! %5 avimux ! filesink name=file")
            .arg(frames)
            .arg(pattern)
            .arg(width)
            .arg(height)
            .arg(encoder.isEmpty() ? QString() : encoder + QStringLiteral(" !"));
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline) {
        const QString why = QString::fromUtf8(error ? error->message : "no pipeline");
        g_clear_error(&error);
        return why;
    }
    // The output path is set as a property after parsing, so a path with spaces or quotes never
    // needs escaping inside the description.
    GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline), "file");
    g_object_set(file, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(file);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // num-buffers makes the source end after the given frames, which produces the end-of-stream
    // message; an error, or no message within 60 seconds, ends the wait instead.
    GstMessage* end = gst_bus_timed_pop_filtered(
        bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    QString why;
    if (!end)
        why = QStringLiteral("the clip was not finished in time");
    else if (GST_MESSAGE_TYPE(end) == GST_MESSAGE_ERROR)
        why = QStringLiteral("the clip could not be encoded");
    if (end)
        gst_message_unref(end);
    gst_object_unref(bus);
    // The pipeline is set to the null state before its last reference is dropped, as GStreamer
    // requires for releasing a running pipeline.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return why;
}

void RecordedClipSuite::SetUpTestSuite()
{
    s_dir = new QTemporaryDir;
    s_clip = s_dir->filePath("clip.avi");
    // A failed recording fails the suite's setup, so no test runs on a missing clip.
    ASSERT_EQ(recordTestClip(s_clip, 1000), "");
}

void RecordedClipSuite::TearDownTestSuite()
{
    delete s_dir;
    s_dir = nullptr;
}
