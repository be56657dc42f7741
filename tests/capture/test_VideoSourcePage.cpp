/*
 * Tests the page that shows a capture device's colour controls as sliders, using a GStreamer
 * videobalance element as the device. SetUp gives the element a brightness of 0.25 before handing
 * it to the page, so the page has a value other than the default to read. The tests then move
 * sliders and press OK or Cancel, and read the element's properties back through property(). The
 * slider numbers in the tests give the mapping: brightness is the slider value divided by 1000.
 * For saturation and contrast a slider value of 0 stands for a property of 1.0.
 */
#include "capture/VideoSourcePage.h"
#include "platform/GstSupport.h"
#include "support/AppFixture.h"
#include "support/QtPrint.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

// The page over a real colour balance: videobalance offers its controls through the interface V4L2 devices use.
class SourcePage : public ::testing::Test {
protected:
    AppFixture f;
    platform::gst::Ref<GstElement> balance;

    void SetUp() override
    {
        // GStreamer must be initialised before the element factory can be used.
        platform::gst::ensureInitialised();
        balance.reset(gst_element_factory_make("videobalance", nullptr));
        ASSERT_TRUE(balance);
        // gst_element_factory_make returns a floating reference; sinking it makes it an ordinary
        // reference held by balance.
        gst_object_ref_sink(balance.get());
        g_object_set(balance.get(), "brightness", 0.25, nullptr);
        page().setControls(platform::CaptureControls(balance.get()));
    }

    VideoSourcePage& page() { return *f.app->windows.get<VideoSourcePage>(); }
    // findChild looks the slider up by objectName and yields null when no row has that name, hence
    // the ASSERT_TRUE before the first dereference below.
    QSlider* slider(const char* name) { return page().findChild<QSlider*>(name); }
    double property(const char* name) const
    {
        double value = 0;
        g_object_get(balance.get(), name, &value, nullptr);
        return value;
    }
};

}

TEST_F(SourcePage, ShowsEachControlOfTheDeviceAtItsCurrentValue)
{
    VideoSourcePage& w = page();
    EXPECT_EQ(w.windowTitle(), "Video Source");
    QStringList labels;
    for (const QLabel* label : w.lblControls)
        labels << label->text();
    // The rows come in this order, so lblValues[2] is the brightness row's value label.
    EXPECT_EQ(labels, (QStringList {"Hue:", "Saturation:", "Brightness:", "Contrast:"}));
    ASSERT_TRUE(slider("sldBrightness"));
    EXPECT_EQ(slider("sldBrightness")->minimum(), -1000);
    EXPECT_EQ(slider("sldBrightness")->maximum(), 1000);
    // Brightness 0.25 on a -1000..1000 scale: 0.25 × 1000 = 250.
    EXPECT_EQ(slider("sldBrightness")->value(), 250);
    EXPECT_EQ(w.lblValues[2]->text(), "250");
    // Contrast keeps its untouched value of 1.0, which the slider shows as 0.
    EXPECT_EQ(slider("sldContrast")->value(), 0);

    // Opened again for another device state: the rows are rebuilt, not added to.
    g_object_set(balance.get(), "brightness", -0.5, nullptr);
    w.setControls(platform::CaptureControls(balance.get()));
    EXPECT_EQ(w.sldControls.size(), 4);
    EXPECT_EQ(slider("sldBrightness")->value(), -500);
}

TEST_F(SourcePage, AMovedSliderSetsTheDeviceAtOnceAndCancelPutsItBack)
{
    VideoSourcePage& w = page();
    slider("sldBrightness")->setValue(800);
    slider("sldSaturation")->setValue(-1000);
    // 800 / 1000 = 0.8. Saturation at slider -1000 reads 0.0, the low end of its scale.
    EXPECT_DOUBLE_EQ(property("brightness"), 0.8);
    EXPECT_DOUBLE_EQ(property("saturation"), 0.0);
    EXPECT_EQ(w.lblValues[2]->text(), "800");

    w.cmdCancel->click();
    // Cancel restores the values read at setControls: brightness 0.25 and saturation 1.0.
    EXPECT_DOUBLE_EQ(property("brightness"), 0.25);
    EXPECT_DOUBLE_EQ(property("saturation"), 1.0);
}

TEST_F(SourcePage, OkKeepsTheValuesSet)
{
    slider("sldContrast")->setValue(500);
    page().cmdOk->click();
    // Slider 500 gives contrast 1.5, and OK leaves it there; brightness was never moved and stays
    // 0.25.
    EXPECT_DOUBLE_EQ(property("contrast"), 1.5);
    EXPECT_DOUBLE_EQ(property("brightness"), 0.25);
}

TEST_F(SourcePage, ADeviceWithoutControlsShowsNoRows)
{
    // A default-built CaptureControls has no controls, so the four rows built in SetUp are removed
    // and none take their place.
    page().setControls(platform::CaptureControls());
    EXPECT_TRUE(page().sldControls.isEmpty());
    EXPECT_TRUE(page().lblControls.isEmpty());
}
