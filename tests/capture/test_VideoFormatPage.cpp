/*
 * Tests VideoFormatPage's three linked lists: choosing a pixel format refills the sizes offered
 * for it, and choosing a size refills the rates for that pair, with chosen() returning the
 * matching VideoFormat. setFormats also preselects a given current format, falling back to the
 * first entry when it is not offered. An empty list leaves nothing to choose and OK disabled, and
 * a rate numerator of 0 is shown as the device's own rate.
 */
#include "capture/VideoFormatPage.h"
#include "support/AppFixture.h"
#include "support/QtPrint.h"
#include "support/VideoFormats.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

using platform::VideoFormat;

namespace {

// Collects every item's text in order, so whole lists can be compared.
QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

class FormatPage : public ::testing::Test {
protected:
    AppFixture f;
    VideoFormatPage& page() { return *f.app->windows.get<VideoFormatPage>(); }
    // raw at 640x480 is given no rate, and the page lists it as 30 fps, which is the rate raw()
    // uses by default.
    const std::vector<VideoFormat> card = {raw("YUY2", 640, 480), raw("YUY2", 1920, 1080, 30),
        raw("YUY2", 1920, 1080, 15), jpeg(1920, 1080), jpeg(1280, 720, 60)};
};

}

TEST_F(FormatPage, EachListHoldsWhatTheChoiceBeforeItOffers)
{
    VideoFormatPage& w = page();
    w.setFormats("Format", card, std::nullopt);
    EXPECT_EQ(w.windowTitle(), "Format");
    // The jpeg entries are listed as "MJPEG". Formats and sizes appear in the order of their first
    // appearance in the card.
    EXPECT_EQ(items(w.cboFormat), (QStringList {"YUY2", "MJPEG"}));
    EXPECT_EQ(items(w.cboSize), (QStringList {"640x480", "1920x1080"}));
    EXPECT_EQ(items(w.cboRate), QStringList {"30 fps"});
    EXPECT_EQ(w.chosen(), raw("YUY2", 640, 480));

    w.cboSize->setCurrentText("1920x1080");
    EXPECT_EQ(items(w.cboRate), (QStringList {"30 fps", "15 fps"}));
    w.cboRate->setCurrentText("15 fps");
    EXPECT_EQ(w.chosen(), raw("YUY2", 1920, 1080, 15));

    w.cboFormat->setCurrentText("MJPEG");
    EXPECT_EQ(items(w.cboSize), (QStringList {"1920x1080", "1280x720"}));
    w.cboSize->setCurrentText("1280x720");
    EXPECT_EQ(items(w.cboRate), QStringList {"60 fps"});
    EXPECT_EQ(w.chosen(), jpeg(1280, 720, 60));
}

TEST_F(FormatPage, TheCurrentFormatIsPreselected)
{
    VideoFormatPage& w = page();
    w.setFormats("Format2", card, raw("YUY2", 1920, 1080, 15));
    EXPECT_EQ(w.cboFormat->currentText(), "YUY2");
    EXPECT_EQ(w.cboSize->currentText(), "1920x1080");
    EXPECT_EQ(w.cboRate->currentText(), "15 fps");
    EXPECT_EQ(w.chosen(), raw("YUY2", 1920, 1080, 15));

    // RGB 800x600 is not offered, so the page falls back to the first entry.
    w.setFormats("Format", card, raw("RGB", 800, 600));
    EXPECT_EQ(w.chosen(), raw("YUY2", 640, 480));
}

TEST_F(FormatPage, NothingOfferedGivesNothingToChoose)
{
    VideoFormatPage& w = page();
    w.setFormats("Format", {}, std::nullopt);
    EXPECT_EQ(w.cboFormat->count(), 0);
    EXPECT_FALSE(w.cmdOk->isEnabled());
    EXPECT_FALSE(w.chosen());
}

TEST_F(FormatPage, ARateTheDeviceLeavesOpenIsListedAsItsOwn)
{
    VideoFormatPage& w = page();
    // A rate of 0/1 is listed as "device's own" and chosen() keeps rateNum 0.
    w.setFormats("Format", {{VideoFormat::kRaw, "YUY2", 720, 576, 0, 1}}, std::nullopt);
    EXPECT_EQ(items(w.cboRate), QStringList {"device's own"});
    ASSERT_TRUE(w.chosen());
    EXPECT_EQ(w.chosen()->rateNum, 0);
}
