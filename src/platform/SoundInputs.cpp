/*
 * Picks the sound input that goes with a capture device and builds a GStreamer source element for
 * a named sound input. soundInputOf asks the device monitor for sound and video sources on each
 * call. It matches a sound input to the camera by shared physical bus position or by name, and
 * otherwise falls back to the input marked default, then to the first one listed.
 * createSoundSource makes a tone generator for the test tone, or the element of the monitored
 * device whose name matches exactly. It then takes ownership of the element's reference and sizes
 * its chunks through whichever of two properties the element offers.
 */
#include "platform/SoundInputs.h"

#include "platform/CaptureDevices.h"
#include "platform/CaptureSource.h"

#include <vector>

namespace platform {

namespace {

using gst::monitoredDevices;
using gst::nameOf;
using DeviceList = std::vector<gst::Ref<GstDevice>>;

QString property(GstDevice* device, const char* key)
{
    gst::Ref<GstStructure> properties(gst_device_get_properties(device));
    // Without a property structure, every key reads as absent, so the result is "".
    const gchar* value = properties ? gst_structure_get_string(properties.get(), key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

bool isDefault(GstDevice* device)
{
    gst::Ref<GstStructure> properties(gst_device_get_properties(device));
    gboolean value = FALSE;
    // Missing properties, a missing "is-default" key or a false value all read as not default.
    return properties && gst_structure_get_boolean(properties.get(), "is-default", &value) && value;
}

// The picture and the sound of one camera or card are functions (interfaces) of one device: their bus positions
// differ only in the number after the last dot.
QString physicalPosition(GstDevice* device)
{
    const QString path = property(device, "device.bus_path");
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Example: "a.b.1" gives "a.b"; a path with no dot, or whose only dot is at index 0, stays
    // whole.
    return dot > 0 ? path.left(dot) : path;
}

}

QString soundInputOf(const QString& videoDevice)
{
    if (videoDevice == kTestPatternDevice)
        return kTestToneInput;
    const DeviceList inputs = monitoredDevices("Audio/Source");
    if (inputs.empty())
        return {};
    // When no camera has that name the position stays empty, and only the name test below can
    // match.
    QString position;
    for (const auto& camera : monitoredDevices("Video/Source"))
        if (nameOf(camera.get()) == videoDevice)
            position = physicalPosition(camera.get());
    // The first input in monitor order that matches wins.
    for (const auto& input : inputs)
        if ((!position.isEmpty() && physicalPosition(input.get()) == position)
            || nameOf(input.get()).contains(videoDevice))
            return nameOf(input.get());
    for (const auto& input : inputs)
        if (isDefault(input.get()))
            return nameOf(input.get());
    return nameOf(inputs.front().get());
}

namespace gst {

Ref<GstElement> createSoundSource(const QString& input, quint64 chunkNs, int rate, QString* error)
{
    ensureInitialised();
    Ref<GstElement> source;
    if (input == kTestToneInput) {
        source.reset(gst_element_factory_make("audiotestsrc", nullptr));
        if (source)
            g_object_set(source.get(), "is-live", TRUE, "freq", 440.0, "volume", 0.3, nullptr);
    } else {
        for (const auto& device : monitoredDevices("Audio/Source"))
            if (nameOf(device.get()) == input) {
                source.reset(gst_device_create_element(device.get(), nullptr));
                break;
            }
    }
    // Either the factory gave nothing or no monitored device carried that exact name.
    if (!source) {
        if (error)
            *error = QStringLiteral("The sound input \"%1\" is not present.").arg(input);
        return {};
    }
    // Sinks the floating reference so the returned Ref holds a plain owned one.
    gst_object_ref_sink(source.get());
    if (chunkNs > 0) {
        GObjectClass* type = G_OBJECT_GET_CLASS(source.get());
        if (g_object_class_find_property(type, "samplesperbuffer")) {
            // Example: a 20 ms chunk (20,000,000 ns) at 48000 Hz gives 960 samples; a rate of 0 or
            // less uses 44100, giving 882; qMax keeps at least one sample.
            const auto samples = gint(gst_util_uint64_scale(chunkNs, guint64(rate > 0 ? rate : 44100), GST_SECOND));
            g_object_set(source.get(), "samplesperbuffer", qMax(1, samples), nullptr);
        } else if (g_object_class_find_property(type, "latency-time")) {
            // The device's ring buffer holds two chunks at least, so a chunk is never cut short.
            const auto latencyUs = gint64(chunkNs / 1000);
            gint64 bufferUs = 0;
            g_object_get(source.get(), "buffer-time", &bufferUs, nullptr);
            // latency-time is in microseconds; a buffer-time already above twice the latency is
            // kept, e.g. 20000 µs latency with 200000 µs buffer keeps 200000.
            g_object_set(source.get(), "latency-time", latencyUs, "buffer-time", qMax(bufferUs, 2 * latencyUs),
                nullptr);
        }
    }
    return source;
}

}

}
