#include "platform/DicomImage.h"
#include "support/TestDicomFiles.h"
#include "viewer/DicomViewer.h"
#include "viewer/ops/ViewerImage.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

// Painting into a raster picture writes grey cells straight into it; painting anywhere else draws each cell's
// rendered picture. The two must show the same page.
TEST(DicomViewerTest, GreyCellsWrittenStraightIntoAPictureLookAsTheyDoDrawn)
{
    QTemporaryDir dir;
    ViewerImages images;
    DicomViewer viewer(images);
    viewer.setTiling(2, 3);
    viewer.resize(301, 203);
    const QString photometrics[] = {"MONOCHROME2", "MONOCHROME1", "RGB", "MONOCHROME2", "MONOCHROME2"};
    for (int i = 0; i < 5; ++i) {
        TestImageSpec spec {40 + i * 9, 30 + i * 5, photometrics[i], i == 3 ? 8 : 16};
        const int samples = spec.columns * spec.rows * (spec.photometric == "RGB" ? 3 : 1);
        for (int s = 0; s < samples; ++s)
            spec.samples.push_back(
                spec.photometric == "RGB" || spec.bitsAllocated == 8 ? (s * 7) % 256 : (s * 37) % 4096);
        const QString path = dir.filePath(QString("image%1.dcm").arg(i));
        ASSERT_EQ(writeTestImage(path, spec), "");
        ASSERT_EQ(viewer.Images().ReadFile(path), "");
    }
    // Zoomed in and panned, stretched up and down, zoomed out, with a border and a label over the cells.
    const double zooms[] = {2.5, 1, 1, 0.6, 1.7};
    const bool stretched[] = {false, true, false, false, true};
    for (int i = 0; i < 5; ++i) {
        auto image = viewer.Images().Item(i + 1);
        image->display.Zoom = zooms[i];
        image->display.StretchToFit = stretched[i];
        image->display.ScrollX = i == 0 ? 9 : 0;
        image->display.WindowLevel = 1500 + i * 100;
        image->display.WindowWidth = 2000;
    }
    viewer.Images().Item(2)->display.BorderWidth = 3;

    QImage straight(viewer.size(), QImage::Format_RGB32);
    straight.fill(Qt::green);
    viewer.render(&straight);
    // A picture of 24-bit pixels is not written into: each cell's picture is drawn.
    QImage packed(viewer.size(), QImage::Format_RGB888);
    packed.fill(Qt::green);
    viewer.render(&packed);
    const QImage drawn = packed.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), straight.size());
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            ASSERT_EQ(straight.pixel(x, y), drawn.pixel(x, y)) << x << "," << y;
}

// A window change repaints only the pictures of the page; the cells' background, gaps and borders stay as the
// last paint left them, so the page must equal one painted whole under the new window.
TEST(DicomViewerTest, RepaintingTheWindowedAreaShowsTheWholePageUnderTheNewWindow)
{
    QTemporaryDir dir;
    ViewerImages images;
    DicomViewer viewer(images);
    viewer.setTiling(2, 2);
    viewer.resize(203, 161);
    // Two grey pictures and a colour one, which no window changes.
    for (int i = 0; i < 3; ++i) {
        const bool colour = i == 2;
        TestImageSpec spec {50 + i * 20, 40, colour ? "RGB" : "MONOCHROME2", colour ? 8 : 16};
        for (int s = 0; s < spec.columns * spec.rows * (colour ? 3 : 1); ++s)
            spec.samples.push_back((s * 37) % (colour ? 256 : 4096));
        const QString path = dir.filePath(QString("image%1.dcm").arg(i));
        ASSERT_EQ(writeTestImage(path, spec), "");
        ASSERT_EQ(viewer.Images().ReadFile(path), "");
        auto image = viewer.Images().Item(i + 1);
        image->display.StretchToFit = i != 1;
        image->display.Zoom = 0.7;
        image->display.WindowLevel = 1000;
        image->display.WindowWidth = 800;
    }
    viewer.Images().Item(1)->display.BorderWidth = 2;
    EXPECT_TRUE(viewer.windowedArea().intersects(viewer.cellRect(0)));
    EXPECT_FALSE(viewer.windowedArea().intersects(viewer.cellRect(2)));

    for (const auto format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
        SCOPED_TRACE(format);
        QImage repainted(viewer.size(), format);
        viewer.render(&repainted);
        for (const auto& image : viewer.Images())
            image->display.WindowLevel = 2500;
        // render() places the region's corner at the offset it is given.
        const QRegion area = viewer.windowedArea();
        viewer.render(&repainted, area.boundingRect().topLeft(), area);
        QImage whole(viewer.size(), format);
        viewer.render(&whole);
        EXPECT_EQ(repainted, whole);
        for (const auto& image : viewer.Images())
            image->display.WindowLevel = 1000;
    }
}

// A still just captured shows its own colour frame. On the screen the viewer paints into a raster picture, where
// grey cells are written straight in: the still must be drawn there as anywhere else.
TEST(DicomViewerTest, ACapturedStillShowsOnARasterPicture)
{
    QImage frame(32, 24, QImage::Format_RGB888);
    frame.fill(QColor(200, 40, 90));
    auto still = std::make_unique<platform::DicomImage>();
    ASSERT_TRUE(still->importImage(frame).ok());
    QString error;
    auto image = ViewerImage::fromCapturedFrame(std::move(still), frame, &error);
    ASSERT_TRUE(image) << error.toStdString();
    ViewerImages images;
    DicomViewer viewer(images);
    viewer.resize(80, 60);
    viewer.Images().Add(image);

    for (const auto format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
        SCOPED_TRACE(format);
        QImage page(viewer.size(), format);
        page.fill(Qt::green);
        viewer.render(&page);
        EXPECT_EQ(page.pixelColor(40, 30), QColor(200, 40, 90));
        EXPECT_EQ(page.pixelColor(2, 2), QColor(Qt::black)) << "outside the picture";
    }
}

// With more images than cells the keyboard and the wheel page through them, so every image can be seen; the last
// page starts where it still holds the last image.
TEST(DicomViewerTest, PageKeysAndTheWheelShowEveryImage)
{
    ViewerImages images;
    DicomViewer viewer(images);
    viewer.resize(90, 90);
    viewer.setTiling(3, 3);
    for (int i = 0; i < 12; ++i) {
        auto still = std::make_unique<platform::DicomImage>();
        QImage frame(8, 8, QImage::Format_RGB888);
        frame.fill(QColor(i * 20, 0, 0));
        ASSERT_TRUE(still->importImage(frame).ok());
        QString error;
        viewer.Images().Add(ViewerImage::fromCapturedFrame(std::move(still), frame, &error));
    }
    ASSERT_EQ(viewer.Images().Count(), 12);
    QSignalSpy layoutChanges(&viewer, &DicomViewer::LayoutChange);
    auto wheel = [&viewer](int delta) {
        QWheelEvent turn(QPointF(40, 40), viewer.mapToGlobal(QPointF(40, 40)), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&viewer, &turn);
    };
    const struct {
        const char* step;
        std::function<void()> act;
        int current;
    } steps[] = {
        {"Page Down", [&] { QTest::keyClick(&viewer, Qt::Key_PageDown); }, 10},
        {"Page Down on the last page", [&] { QTest::keyClick(&viewer, Qt::Key_PageDown); }, 10},
        {"Page Up", [&] { QTest::keyClick(&viewer, Qt::Key_PageUp); }, 1},
        {"Page Up on the first page", [&] { QTest::keyClick(&viewer, Qt::Key_PageUp); }, 1},
        {"the wheel turned down a notch", [&] { wheel(-120); }, 10},
        {"the wheel turned up in two half notches", [&] { wheel(60), wheel(60); }, 1},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(viewer.CurrentIndex(), s.current) << s.step;
    }
    EXPECT_EQ(layoutChanges.count(), 4) << "each page change is a layout change, which refreshes the panel";
}
