/*
 * Helpers for the GStreamer-backed code: initialising GStreamer once, turning error and warning
 * messages into text for a user, adding elements to a bin by factory name, and copying an RGB
 * video sample into a QImage. The functions share no state and call one another not at all.
 * GStreamer must be initialised, as ensureInitialised does, before addElement makes elements.
 */
#include "platform/GstSupport.h"

#include <gst/video/video.h>

#include <mutex>

namespace platform::gst {

void ensureInitialised()
{
    static std::once_flag once;
    // call_once makes concurrent first callers wait until gst_init has finished; later calls do
    // nothing.
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

QString messageText(GstMessage* message)
{
    GError* error = nullptr;
    gchar* debug = nullptr;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        gst_message_parse_error(message, &error, &debug);
    else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING)
        gst_message_parse_warning(message, &error, &debug);
    // For any other message type nothing is parsed, so error stays null and the generic text is
    // used.
    QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("Unknown streaming error.");
    // The debug text ends with the plain reason ("streaming stopped, reason not-negotiated (-4)"); the lines
    // before it name source files and are of no use to a user.
    const QString detail = QString::fromUtf8(debug ? debug : "").trimmed().section(QLatin1Char('\n'), -1);
    // section with -1 keeps only the last line; an empty debug text gives an empty detail,
    // matching neither prefix.
    if (detail.startsWith(QLatin1String("streaming stopped, reason ")))
        text += QStringLiteral(" (%1)").arg(detail);
    // "Could not open file ... for writing." says nothing of why: the system's words do (a full or read-only disk).
    else if (detail.startsWith(QLatin1String("system error: ")))
        text += QStringLiteral(" (%1)").arg(detail.mid(int(qstrlen("system error: "))));
    if (error)
        g_error_free(error);
    g_free(debug);
    return text;
}

GstElement* addElement(GstElement* bin, const char* factory, QString* error)
{
    GstElement* e = gst_element_factory_make(factory, nullptr);
    if (!e) {
        // Keeping the first reason means a pipeline missing several elements reports the first one
        // asked for.
        if (error->isEmpty())
            *error = QStringLiteral("The GStreamer element \"%1\" is not installed.").arg(QString::fromLatin1(factory));
        return nullptr;
    }
    // The bin takes the new element's floating reference, so the caller's pointer is borrowed.
    gst_bin_add(GST_BIN(bin), e);
    return e;
}

QImage rgbImage(GstSample* sample)
{
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)
        || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_RGB)
        return {};
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return {};
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    // Rows may be padded beyond width times 3 bytes, so each row is copied on its own rather than
    // in one block.
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const auto* pixels = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    QImage image(width, height, QImage::Format_RGB888);
    // A null image means its memory could not be had; the frame must still be unmapped.
    if (image.isNull()) {
        gst_video_frame_unmap(&frame);
        return {};
    }
    const int rowBytes = width * 3;
    for (int y = 0; y < height; ++y)
        memcpy(image.scanLine(y), pixels + qsizetype(y) * stride, rowBytes);
    gst_video_frame_unmap(&frame);
    return image;
}

}
