/*
 * Lists video capture devices through a GStreamer device monitor and turns the caps a device
 * offers into VideoFormat entries. Fixed widths, heights and rates are taken as they are; ranges
 * are sampled at kCommonSizes and kCommonRates, so a continuous range yields only those common
 * values. captureFormatOfSize picks the offered format nearest a wanted size. createCaptureSource
 * builds the source element, with a built-in test pattern under kTestPatternDevice.
 */
#include "platform/CaptureDevices.h"

#include "platform/CaptureSource.h"

#include <QSize>
#include <algorithm>
#include <array>
#include <cstdlib>

namespace platform {

namespace {

// What the test pattern offers: two common capture pixel formats at any size and rate up to 30 fps.
constexpr const char* kTestPatternCaps =
    "video/x-raw, format=(string){ YUY2, I420 }, width=(int)[ 16, 4096 ], height=(int)[ 16, 4096 ], "
    "framerate=(fraction)[ 1/1, 30/1 ]";

// The sizes and rates offered where a device gives a range.
constexpr std::array<QSize, 11> kCommonSizes = {{{160, 120}, {320, 240}, {640, 480}, {720, 480}, {720, 576},
                                                 {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024},
                                                 {1600, 1200}, {1920, 1080}}};
constexpr std::array<int, 7> kCommonRates = {60, 50, 30, 25, 15, 10, 5};

bool fits(const GValue* field, const GValue& candidate)
{
    // can_intersect only compares types; intersect tells whether the value lies inside.
    return !field || gst_value_intersect(nullptr, &candidate, field);
}

// Whether both ranges (or values) hold the size; a missing one holds any.
bool sizeFits(const GValue* widths, const GValue* heights, QSize size)
{
    GValue w = G_VALUE_INIT;
    GValue h = G_VALUE_INIT;
    g_value_init(&w, G_TYPE_INT);
    g_value_init(&h, G_TYPE_INT);
    g_value_set_int(&w, size.width());
    g_value_set_int(&h, size.height());
    const bool both = fits(widths, w) && fits(heights, h);
    g_value_unset(&w);
    g_value_unset(&h);
    return both;
}

std::vector<QSize> sizesIn(const GstStructure* s)
{
    int width = 0;
    int height = 0;
    // Fixed integers give exactly one size; otherwise each common size inside both ranges is kept.
    // A structure lacking either field gives none, unlike sizeFits, which takes a missing field as
    // holding any value.
    if (gst_structure_get_int(s, "width", &width) && gst_structure_get_int(s, "height", &height))
        return {QSize(width, height)};
    const GValue* widths = gst_structure_get_value(s, "width");
    const GValue* heights = gst_structure_get_value(s, "height");
    std::vector<QSize> sizes;
    for (const QSize& size : kCommonSizes) {
        if (widths && heights && sizeFits(widths, heights, size))
            sizes.push_back(size);
    }
    return sizes;
}

std::vector<std::pair<int, int>> ratesIn(const GstStructure* s)
{
    const GValue* rates = gst_structure_get_value(s, "framerate");
    // A structure without a frame rate still yields one entry, 0/1, so its sizes are not lost in
    // formatsOf's product.
    if (!rates)
        return {{0, 1}};
    if (GST_VALUE_HOLDS_FRACTION(rates))
        return {{gst_value_get_fraction_numerator(rates), gst_value_get_fraction_denominator(rates)}};
    std::vector<std::pair<int, int>> result;
    if (GST_VALUE_HOLDS_LIST(rates)) {
        for (guint i = 0; i < gst_value_list_get_size(rates); ++i) {
            const GValue* rate = gst_value_list_get_value(rates, i);
            if (GST_VALUE_HOLDS_FRACTION(rate))
                result.emplace_back(gst_value_get_fraction_numerator(rate), gst_value_get_fraction_denominator(rate));
        }
        return result;
    }
    // A range is sampled at the common rates: the test pattern's [1/1, 30/1] gives 30, 25, 15, 10
    // and 5, skipping 60 and 50.
    for (int rate : kCommonRates) {
        GValue candidate = G_VALUE_INIT;
        g_value_init(&candidate, GST_TYPE_FRACTION);
        gst_value_set_fraction(&candidate, rate, 1);
        if (fits(rates, candidate))
            result.emplace_back(rate, 1);
        g_value_unset(&candidate);
    }
    return result;
}

QStringList pixelFormatsIn(const GstStructure* s)
{
    const GValue* formats = gst_structure_get_value(s, "format");
    // A raw structure without a format field gives no pixel formats, and so no VideoFormat at all.
    if (!formats)
        return {};
    if (G_VALUE_HOLDS_STRING(formats))
        return {QString::fromUtf8(g_value_get_string(formats))};
    QStringList result;
    if (GST_VALUE_HOLDS_LIST(formats))
        for (guint i = 0; i < gst_value_list_get_size(formats); ++i) {
            const GValue* f = gst_value_list_get_value(formats, i);
            if (G_VALUE_HOLDS_STRING(f))
                result << QString::fromUtf8(g_value_get_string(f));
        }
    return result;
}

std::vector<VideoFormat> formatsOf(GstCaps* caps)
{
    std::vector<VideoFormat> result;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        const QString mediaType = QString::fromUtf8(gst_structure_get_name(s));
        QStringList pixelFormats;
        // Raw video yields one entry per pixel format and JPEG one with an empty pixel format; any
        // other media type yields none, since its list stays empty.
        if (mediaType == VideoFormat::kRaw)
            pixelFormats = pixelFormatsIn(s);
        else if (mediaType == VideoFormat::kJpeg)
            pixelFormats = {QString()};
        // Every combination of pixel format, size and rate becomes a format; duplicates across
        // structures are dropped by a linear search, keeping the first one's place.
        for (const QString& pixelFormat : pixelFormats)
            for (const QSize& size : sizesIn(s))
                for (const auto& [num, den] : ratesIn(s)) {
                    VideoFormat f{mediaType, pixelFormat, size.width(), size.height(), num, den};
                    if (std::find(result.begin(), result.end(), f) == result.end())
                        result.push_back(f);
                }
    }
    return result;
}

// The formats of the structures whose size range holds the size, at that size.
std::vector<VideoFormat> formatsAtSize(GstCaps* caps, QSize size)
{
    gst::Ref<GstCaps> sized(gst_caps_new_empty());
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        if (sizeFits(gst_structure_get_value(s, "width"), gst_structure_get_value(s, "height"), size)) {
            GstStructure* copy = gst_structure_copy(s);
            // Fixing width and height to the wanted size makes sizesIn return that size instead of
            // the common sizes of the range. For the test pattern and 1000 x 700, both pixel
            // formats come back at 1000 x 700, each with every rate from 30 down to 5.
            gst_structure_set(copy, "width", G_TYPE_INT, size.width(), "height", G_TYPE_INT, size.height(), nullptr);
            gst_caps_append_structure(sized.get(), copy);
        }
    }
    return formatsOf(sized.get());
}

}

QStringList captureDeviceNames()
{
    QStringList names;
    for (const auto& device : gst::monitoredDevices("Video/Source")) {
        const QString name = gst::nameOf(device.get());
        // A real device that shares the test pattern's name is left out, so that name appears only
        // once, and always last.
        if (name != kTestPatternDevice)
            names << name;
    }
    names << kTestPatternDevice;
    return names;
}

std::vector<VideoFormat> captureFormats(const QString& deviceName, QString* error)
{
    // Only the caps are wanted here; the element is dropped without ever opening the device.
    auto source = gst::createCaptureSource(deviceName, error);
    if (!source)
        return {};
    return formatsOf(source->caps.get());
}

std::optional<VideoFormat> captureFormatOfSize(const QString& deviceName, QSize size, QString* error)
{
    auto source = gst::createCaptureSource(deviceName, error);
    if (!source)
        return std::nullopt;
    std::vector<VideoFormat> formats = formatsAtSize(source->caps.get(), size);
    // When no structure holds the wanted size, every offered format becomes a candidate for the
    // nearest one.
    if (formats.empty())
        formats = formatsOf(source->caps.get());
    if (formats.empty()) {
        if (error)
            *error = QStringLiteral("The capture device \"%1\" offers no picture size.").arg(deviceName);
        return std::nullopt;
    }
    // The nearest size in area, then in shape; of that size the common video rate where there is a choice.
    const auto distance = [&](const VideoFormat& f) {
        // Pairs compare the area difference first, then the summed side differences. For a wanted
        // 1000 x 700 (700,000 pixels), 1024 x 768 differs by 86,432 and 800 x 600 by 220,000, so
        // 1024 x 768 wins; min_element keeps the first of equal pairs.
        return std::pair(std::abs(qint64(f.width) * f.height - qint64(size.width()) * size.height()),
            std::abs(f.width - size.width()) + std::abs(f.height - size.height()));
    };
    const auto nearest = std::min_element(formats.begin(), formats.end(),
        [&](const VideoFormat& a, const VideoFormat& b) { return distance(a) < distance(b); });
    const auto sameSize = [&](const VideoFormat& f) { return f.width == nearest->width && f.height == nearest->height; };
    // Among formats of the nearest size, the first whose rate equals exactly 30, 60/2 included, is
    // preferred; it may have another pixel format than nearest.
    const auto at30 = std::find_if(formats.begin(), formats.end(),
        [&](const VideoFormat& f) { return sameSize(f) && f.rateNum == 30 * f.rateDen; });
    return at30 != formats.end() ? *at30 : *nearest;
}

namespace gst {

std::optional<CaptureSource> createCaptureSource(const QString& deviceName, QString* error)
{
    ensureInitialised();
    CaptureSource source;
    if (deviceName == kTestPatternDevice) {
        // The test pattern needs no monitor; is-live makes it behave as a live source.
        source.element.reset(gst_element_factory_make("videotestsrc", nullptr));
        if (source.element)
            g_object_set(source.element.get(), "is-live", TRUE, nullptr);
        source.caps.reset(gst_caps_from_string(kTestPatternCaps));
    } else {
        for (const auto& device : monitoredDevices("Video/Source")) {
            // The first device whose display name matches is taken, so a second device of the same
            // name cannot be reached.
            if (nameOf(device.get()) != deviceName)
                continue;
            source.element.reset(gst_device_create_element(device.get(), nullptr));
            source.caps.reset(gst_device_get_caps(device.get()));
            break;
        }
        // A missing device and one whose element could not be made get different messages: not
        // present here, cannot be opened below.
        if (!source.element) {
            if (error)
                *error = QStringLiteral("The capture device \"%1\" is not present.").arg(deviceName);
            return std::nullopt;
        }
    }
    if (!source.element) {
        if (error)
            *error = QStringLiteral("The capture device \"%1\" cannot be opened.").arg(deviceName);
        return std::nullopt;
    }
    // The element is only referenced until a pipeline takes it.
    gst_object_ref_sink(source.element.get());
    // A device that reports no caps is given ANY caps, which hold no structures, so formatsOf
    // finds no formats in them.
    if (!source.caps)
        source.caps.reset(gst_caps_new_any());
    return source;
}

std::vector<Ref<GstDevice>> monitoredDevices(const char* deviceClass)
{
    ensureInitialised();
    Ref<GstDeviceMonitor> monitor(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor.get(), deviceClass, nullptr);
    std::vector<Ref<GstDevice>> devices;
    GList* list = gst_device_monitor_get_devices(monitor.get());
    // Each Ref takes over the device reference the list held, so only the list itself is freed
    // afterwards.
    for (GList* i = list; i; i = i->next)
        devices.emplace_back(GST_DEVICE(i->data));
    g_list_free(list);
    return devices;
}

QString nameOf(GstDevice* device)
{
    gchar* name = gst_device_get_display_name(device);
    QString text = QString::fromUtf8(name);
    g_free(name);
    return text;
}

Ref<GstCaps> capsOf(const VideoFormat& format)
{
    return Ref<GstCaps>(gst_caps_from_string(format.toText().toUtf8().constData()));
}

}

}
