/*
 * Registers a static GStreamer plugin whose device provider, when probed, reports one Video/Source
 * device named kName with fixed caps: I420, 320×240, 30 frames a second. Each element made from
 * that device is a live videotestsrc. A reference to the newest one is kept in lastElement under
 * lastMutex, so unplug can send it end-of-stream from the test.
 */
#include "support/StandInCard.h"

#include <gst/gst.h>
#include <mutex>

namespace {

std::mutex lastMutex;
// Holds one extra reference, to the element made last.
GstElement* lastElement = nullptr;

struct StandInDevice {
    GstDevice parent;
};
struct StandInDeviceClass {
    GstDeviceClass parent_class;
};
// G_DEFINE_TYPE needs the class_init and init functions named stand_in_device_class_init and
// stand_in_device_init below.
G_DEFINE_TYPE(StandInDevice, stand_in_device, GST_TYPE_DEVICE)

GstElement* createElement(GstDevice*, const gchar* name)
{
    GstElement* element = gst_element_factory_make("videotestsrc", name);
    // is-live makes the pattern arrive at clock pace, as a card's frames do, rather than as fast
    // as possible.
    g_object_set(element, "is-live", TRUE, nullptr);
    std::lock_guard lock(lastMutex);
    // The reference to the previous element is dropped before the new one is kept, so only one is
    // ever held.
    if (lastElement)
        gst_object_unref(lastElement);
    lastElement = GST_ELEMENT(gst_object_ref(element));
    return element;
}

void stand_in_device_class_init(StandInDeviceClass* type)
{
    // Making an element from this device goes through createElement.
    GST_DEVICE_CLASS(type)->create_element = createElement;
}

void stand_in_device_init(StandInDevice*) {}

struct StandInProvider {
    GstDeviceProvider parent;
};
struct StandInProviderClass {
    GstDeviceProviderClass parent_class;
};
G_DEFINE_TYPE(StandInProvider, stand_in_provider, GST_TYPE_DEVICE_PROVIDER)

GList* probe(GstDeviceProvider*)
{
    GstCaps* caps = gst_caps_from_string("video/x-raw, format=(string)I420, width=(int)320, height=(int)240, "
                                         "framerate=(fraction)30/1");
    GstDevice* device = GST_DEVICE(g_object_new(stand_in_device_get_type(), "display-name",
        standInCard::kName.toUtf8().constData(), "device-class", "Video/Source", "caps", caps, nullptr));
    gst_caps_unref(caps);
    // The list handed back holds the one device.
    return g_list_append(nullptr, device);
}

void stand_in_provider_class_init(StandInProviderClass* type)
{
    GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(type);
    provider->probe = probe;
    gst_device_provider_class_set_static_metadata(
        provider, "Stand-in card", "Video/Source", "A capture card for tests", "Talvinorex tests");
}

void stand_in_provider_init(StandInProvider*) {}

gboolean registerProvider(GstPlugin* plugin)
{
    // Registered at primary rank under the provider name standincard.
    return gst_device_provider_register(plugin, "standincard", GST_RANK_PRIMARY, stand_in_provider_get_type());
}

}

namespace standInCard {

void install()
{
    // A function-local static runs its initializer once per process, so gst_init and the plugin
    // registration happen only on the first call.
    static const bool installed = [] {
        gst_init(nullptr, nullptr);
        return gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "standincard",
            "A capture card for tests", registerProvider, "1.0", "LGPL", "tests", "talvinorex", "tests");
    }();
    (void)installed;
}

void unplug()
{
    std::lock_guard lock(lastMutex);
    // End-of-stream ends the stream as pulling the card out does. Nothing is sent before any
    // element has been made.
    if (lastElement)
        gst_element_send_event(lastElement, gst_event_new_eos());
}

}
