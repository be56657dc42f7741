/*
 * Tests CaptureControls, which finds colour-balance controls on a GStreamer element or anywhere
 * inside a bin, and reads and sets them on a -1000 to 1000 scale. BalancedStream runs a live black
 * test stream through videobalance. Each change is checked against the element's own property and
 * against the brightness of a later frame pulled from appsink. Elements without such controls,
 * null and a default-built object all give an empty set.
 */
#include "platform/CaptureControls.h"
#include "platform/CaptureDevices.h"
#include "platform/CaptureSession.h"
#include "platform/GstSupport.h"
#include "support/QtPrint.h"

#include <gst/app/gstappsink.h>
#include <gtest/gtest.h>

using platform::CaptureControls;
using platform::gst::Ref;

namespace {

// A running stream whose colour balance stands in for a camera's controls: videobalance offers them through the
// same interface a V4L2 source does. Black frames, so a brightness change shows in the picture.
struct BalancedStream {
    Ref<GstElement> pipeline;
    GstElement* balance = nullptr;
    GstElement* sink = nullptr;

    BalancedStream()
    {
        platform::gst::ensureInitialised();
        // 64 x 48 black frames at 30 per second; the appsink keeps one buffer and drops older
        // ones, so a pulled sample is recent.
        pipeline.reset(gst_parse_launch("videotestsrc is-live=true pattern=black ! "
                                        "video/x-raw,format=I420,width=64,height=48,framerate=30/1 ! "
                                        "videobalance name=balance ! videoconvert ! video/x-raw,format=RGB ! "
                                        "appsink name=sink max-buffers=1 drop=true sync=false",
            nullptr));
        // Sinks the floating reference so that Ref alone owns the pipeline.
        gst_object_ref_sink(pipeline.get());
        // gst_bin_get_by_name returns new references; the destructor releases them.
        balance = gst_bin_get_by_name(GST_BIN(pipeline.get()), "balance");
        sink = gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink");
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    }
    ~BalancedStream()
    {
        // The pipeline is stopped before the element references are released.
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        gst_object_unref(balance);
        gst_object_unref(sink);
    }

    double property(const char* name) const
    {
        double value = 0;
        g_object_get(balance, name, &value, nullptr);
        return value;
    }

    // The red value of the first pixel of a frame that came after the call; -1 when none came.
    int firstPixel() const
    {
        // The first two samples are discarded, so the one read was made after the call.
        for (int frame = 0; frame < 3; ++frame) {
            // Each pull waits up to 2 seconds; a timeout gives -1.
            Ref<GstSample> sample(gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 2 * GST_SECOND));
            if (!sample)
                return -1;
            if (frame < 2)
                continue;
            const QImage image = platform::gst::rgbImage(sample.get());
            return image.isNull() ? -1 : qRed(image.pixel(0, 0));
        }
        return -1;
    }
};

std::map<QString, platform::CaptureControl> byName(const CaptureControls& controls)
{
    // Keyed by control name; a repeated name keeps the last one.
    std::map<QString, platform::CaptureControl> result;
    for (const auto& control : controls.list())
        result[control.name] = control;
    return result;
}

}

TEST(CaptureControls, TheColourBalanceOfTheSourceIsReadAndSetLive)
{
    BalancedStream stream;
    const CaptureControls controls(stream.balance);
    ASSERT_FALSE(controls.isEmpty());
    auto found = byName(controls);
    ASSERT_EQ(found.size(), 4u);
    for (const char* name : {"BRIGHTNESS", "CONTRAST", "HUE", "SATURATION"}) {
        ASSERT_TRUE(found.count(name)) << name;
        EXPECT_EQ(found[name].minimum, -1000) << name;
        EXPECT_EQ(found[name].maximum, 1000) << name;
        EXPECT_EQ(found[name].value, 0) << name;
    }
    const int black = stream.firstPixel();
    ASSERT_GE(black, 0);
    EXPECT_LT(black, 40);

    struct Case {
        const char* control;
        int set;
        int readBack;
        const char* property;
        double propertyValue;
    };
    // Values are clamped to the range and mapped per property: brightness 500 gives 0.5, contrast
    // -1000 gives 0.0 and 0 gives 1.0, hue 4000 reads back 1000 (1.0), and saturation -5000 reads
    // back -1000 (0.0).
    const Case cases[] = {
        {"BRIGHTNESS", 500, 500, "brightness", 0.5},
        {"CONTRAST", -1000, -1000, "contrast", 0.0},
        {"CONTRAST", 0, 0, "contrast", 1.0},
        // Beyond the range: the nearest end.
        {"HUE", 4000, 1000, "hue", 1.0},
        {"SATURATION", -5000, -1000, "saturation", 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(controls.set(c.control, c.set)) << c.control;
        EXPECT_EQ(byName(controls)[c.control].value, c.readBack) << c.control << " " << c.set;
        EXPECT_DOUBLE_EQ(stream.property(c.property), c.propertyValue) << c.control << " " << c.set;
    }
    // The running picture shows the change.
    EXPECT_GT(stream.firstPixel(), black + 60);

    // The names come from the element; an unknown one is refused.
    EXPECT_FALSE(controls.set("GAIN", 3));
    // A copy works on the same device.
    const CaptureControls copy = controls;
    EXPECT_TRUE(copy.set("BRIGHTNESS", 0));
    EXPECT_DOUBLE_EQ(stream.property("brightness"), 0.0);
}

TEST(CaptureControls, AreFoundInsideABinAndMissingWhereThereAreNone)
{
    BalancedStream stream;
    // A bin is searched for the element that has the controls.
    EXPECT_EQ(CaptureControls(stream.pipeline.get()).list().size(), 4u);

    Ref<GstElement> pattern(gst_element_factory_make("videotestsrc", nullptr));
    gst_object_ref_sink(pattern.get());
    // videotestsrc, a null element and a default-built object all give no controls and refuse
    // every set.
    for (const CaptureControls& none : {CaptureControls(pattern.get()), CaptureControls(nullptr), CaptureControls()}) {
        EXPECT_TRUE(none.isEmpty());
        EXPECT_TRUE(none.list().empty());
        EXPECT_FALSE(none.set("BRIGHTNESS", 1));
    }
}

TEST(CaptureControls, TheTestPatternHasNoneAndAStoppedSessionNone)
{
    platform::CaptureSession session;
    session.setDevice(platform::kTestPatternDevice);
    // The test pattern has no controls, whether the session is stopped or running.
    EXPECT_TRUE(session.controls().isEmpty());
    ASSERT_EQ(session.start(), "");
    EXPECT_TRUE(session.controls().isEmpty());
}
