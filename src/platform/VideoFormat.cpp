/*
 * Converts a capture format to and from a GStreamer caps string and keeps it in a one-line file.
 * toText builds one caps structure from the fields. fromText parses it back, accepting only raw
 * video with a known pixel format or Motion JPEG, at a fixed size within bounds, with an optional
 * positive rate. loadVideoFormat passes the file's text through fromText, so a saved format meets
 * the same checks when it comes back.
 */
#include "platform/VideoFormat.h"

#include "platform/GstSupport.h"

#include <gst/video/video.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

namespace {

// Larger than any capture device delivers; keeps a damaged file from asking for absurd buffers.
constexpr int kMaxDimension = 16384;
// A format line is far shorter than this; a larger file is refused before any of it is read.
constexpr qint64 kMaxFormatFileBytes = 4096;

}

QString VideoFormat::toText() const
{
    gst::ensureInitialised();
    if (mediaType != kRaw && mediaType != kJpeg)
        return {};
    // The structure's name is the media type; gst_caps_new_full takes ownership of s, so s is not
    // freed here.
    GstStructure* s = gst_structure_new_empty(mediaType.toUtf8().constData());
    if (mediaType == kRaw)
        gst_structure_set(s, "format", G_TYPE_STRING, pixelFormat.toUtf8().constData(), nullptr);
    gst_structure_set(s, "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr);
    // With rateNum 0 the text has no framerate field, and fromText reads such a text back with
    // rate 0.
    if (rateNum > 0)
        gst_structure_set(s, "framerate", GST_TYPE_FRACTION, rateNum, rateDen, nullptr);
    gst::Ref<GstCaps> caps(gst_caps_new_full(s, nullptr));
    // gst_caps_to_string hands over a string the caller owns; it is freed with g_free once copied
    // into the QString.
    gchar* text = gst_caps_to_string(caps.get());
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

std::optional<VideoFormat> VideoFormat::fromText(const QString& text, QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<VideoFormat> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    gst::ensureInitialised();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return fail(QStringLiteral("The video format is empty."));
    gst::Ref<GstCaps> caps(gst_caps_from_string(trimmed.toUtf8().constData()));
    // Refused are a text GStreamer cannot parse, a list of several structures, and ANY caps.
    if (!caps || gst_caps_get_size(caps.get()) != 1 || gst_caps_is_any(caps.get()))
        return fail(QStringLiteral("\"%1\" is not a video format.").arg(trimmed));
    const GstStructure* s = gst_caps_get_structure(caps.get(), 0);

    VideoFormat f;
    f.mediaType = QString::fromUtf8(gst_structure_get_name(s));
    if (f.mediaType != kRaw && f.mediaType != kJpeg)
        return fail(QStringLiteral("The video format \"%1\" is neither raw video nor Motion JPEG.").arg(trimmed));
    if (f.mediaType == kRaw) {
        const gchar* pixelFormat = gst_structure_get_string(s, "format");
        if (!pixelFormat || gst_video_format_from_string(pixelFormat) == GST_VIDEO_FORMAT_UNKNOWN)
            return fail(QStringLiteral("The video format \"%1\" names no known pixel format.").arg(trimmed));
        f.pixelFormat = QString::fromUtf8(pixelFormat);
    }
    // A range such as width=[1,1920] is not an int, so gst_structure_get_int fails and the format
    // is refused; a size must be fixed and within 1..kMaxDimension.
    if (!gst_structure_get_int(s, "width", &f.width) || !gst_structure_get_int(s, "height", &f.height)
        || f.width < 1 || f.height < 1 || f.width > kMaxDimension || f.height > kMaxDimension)
        return fail(QStringLiteral("The video format \"%1\" has no valid size.").arg(trimmed));
    // A framerate is optional, but one that is present must be a fixed positive fraction: 30/1
    // gives rateNum 30 and rateDen 1.
    if (gst_structure_has_field(s, "framerate")
        && (!gst_structure_get_fraction(s, "framerate", &f.rateNum, &f.rateDen) || f.rateNum <= 0 || f.rateDen <= 0))
        return fail(QStringLiteral("The video format \"%1\" has no valid frame rate.").arg(trimmed));
    return f;
}

QString VideoFormat::sizeLabel() const
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

QString VideoFormat::rateLabel() const
{
    if (rateNum <= 0 || rateDen <= 0)
        return {};
    // 'g' with 4 significant digits: 30000/1001 shows as 29.97, and 30/1 as 30.
    return QStringLiteral("%1 fps").arg(QString::number(framesPerSecond(), 'g', 4));
}

QString VideoFormat::label() const
{
    QString text = (mediaType == kJpeg ? QStringLiteral("MJPEG") : pixelFormat) + QLatin1Char(' ') + sizeLabel();
    const QString rate = rateLabel();
    if (!rate.isEmpty())
        text += QLatin1Char(' ') + rate;
    return text;
}

bool VideoFormat::operator==(const VideoFormat& o) const
{
    // 60/2 and 30/1 are the same rate.
    const bool sameRate = (rateNum <= 0 && o.rateNum <= 0)
        || (rateNum > 0 && o.rateNum > 0 && qint64(rateNum) * o.rateDen == qint64(o.rateNum) * rateDen);
    return mediaType == o.mediaType && pixelFormat == o.pixelFormat && width == o.width && height == o.height
        && sameRate;
}

QString saveVideoFormat(const QString& path, const VideoFormat& format)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return QStringLiteral("Cannot write the format file %1: %2").arg(path, file.errorString());
    file.write(format.toText().toUtf8() + '\n');
    if (!file.commit())
        return QStringLiteral("Cannot write the format file %1: %2").arg(path, file.errorString());
    return {};
}

std::optional<VideoFormat> loadVideoFormat(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<VideoFormat> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile file(path);
    // The existence check comes first, so a missing file gets its own message rather than an open
    // error.
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("The format file %1 does not exist.").arg(path));
    if (file.size() > kMaxFormatFileBytes)
        return fail(QStringLiteral("The format file %1 is not a format file.").arg(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("Cannot read the format file %1: %2").arg(path, file.errorString()));
    QString why;
    auto format = VideoFormat::fromText(QString::fromUtf8(file.readAll()), &why);
    if (!format)
        return fail(QStringLiteral("The format file %1 is damaged: %2").arg(path, why));
    return format;
}

}
