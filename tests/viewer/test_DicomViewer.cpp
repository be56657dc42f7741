#include "support/TestDicomFiles.h"
#include "viewer/DicomViewer.h"
#include "viewer/ops/ViewerImage.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Painting into a raster picture writes grey cells straight into it; painting anywhere else draws each cell's
// rendered picture. The two must show the same page.
TEST(DicomViewerTest, GreyCellsWrittenStraightIntoAPictureLookAsTheyDoDrawn)
{
    QTemporaryDir dir;
    DicomViewer viewer;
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
