/*
 * Tests the conversions behind the viewer's display controls. Zoom maps to and from a slider
 * position on a base-two scale, typed zoom and window values are parsed or refused, and the window
 * controls for an image are chosen from its bits allocated, its SOP class and any VOI LUT.
 */
#include "platform/DicomImage.h"
#include "viewer/ops/DisplaySettings.h"

#include <gtest/gtest.h>

TEST(DisplaySettings, ZoomRunsOnABaseTwoScaleOfTenSteps)
{
    const struct {
        int slider;
        double zoom;
    } cases[] = {{0, 1}, {10, 2}, {-10, 0.5}, {-40, 0.0625}, {40, 16}, {5, 1.4142135623730951}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(zoomForSlider(c.slider), c.zoom) << c.slider;
        EXPECT_EQ(sliderForZoom(c.zoom), c.slider) << c.zoom;
    }
    // sliderForZoom rounds to the nearest step, so 15.85 becomes 16.
    EXPECT_EQ(sliderForZoom(3), 16) << "10 x log2 3 = 15.85";
}

TEST(DisplaySettings, RefusesAZoomThatIsNoNumberAboveZero)
{
    // Zero, negative numbers, text, blanks, infinity and NaN are all refused.
    for (const char* text : {"0", "-1", "abc", "", " ", "inf", "nan", "0.0"})
        EXPECT_FALSE(parseZoom(QString::fromLatin1(text))) << text;
    EXPECT_DOUBLE_EQ(*parseZoom("3"), 3);
    EXPECT_DOUBLE_EQ(*parseZoom(" 0.25 "), 0.25);
}

TEST(DisplaySettings, WindowValuesRoundHalvesToEven)
{
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; "1e300" is refused.
    EXPECT_EQ(*parseWindowValue("2.5"), 2);
    EXPECT_EQ(*parseWindowValue("3.5"), 4);
    EXPECT_EQ(*parseWindowValue("-1000"), -1000);
    EXPECT_FALSE(parseWindowValue("ten"));
    EXPECT_FALSE(parseWindowValue("1e300"));
}

TEST(DisplaySettings, WindowControlsFollowTheImage)
{
    using Sliders = WindowControls::Sliders;
    platform::DicomImage eightBit, sixteenBit, nuclear, withLut;
    ASSERT_TRUE(eightBit.add(0x0028, 0x0100, 8).ok());
    ASSERT_TRUE(sixteenBit.add(0x0028, 0x0100, 16).ok());
    ASSERT_TRUE(nuclear.add(0x0008, 0x0016, kNuclearMedicineImageStorage).ok());
    ASSERT_TRUE(nuclear.add(0x0028, 0x0100, 8).ok());
    // The VOI LUT Sequence (0028,3010) holds one empty item, and that alone removes the sliders.
    ASSERT_TRUE(withLut.add(0x0028, 0x3010, QList<platform::DicomDataSet> {platform::DicomDataSet()}).ok());
    ASSERT_TRUE(withLut.add(0x0008, 0x0016, kNuclearMedicineImageStorage).ok());

    EXPECT_EQ(windowControlsFor(eightBit).sliders, Sliders::LevelAndWidth);
    EXPECT_TRUE(windowControlsFor(eightBit).eightBit);
    EXPECT_EQ(windowControlsFor(sixteenBit).sliders, Sliders::LevelAndWidth);
    EXPECT_FALSE(windowControlsFor(sixteenBit).eightBit);
    // A nuclear medicine image gets one combined slider even at 8 bits.
    EXPECT_EQ(windowControlsFor(nuclear).sliders, Sliders::Combined);
    EXPECT_EQ(windowControlsFor(withLut).sliders, Sliders::None) << "a VOI LUT outranks the class";
}
