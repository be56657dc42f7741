/*
 * Checks the annotation helpers. These cover measurement text and the label that shows it, lengths
 * in millimetres or pixels, the label type and style each tool draws, rubber bands, and replacing
 * side markers.
 */
#include "platform/DicomImage.h"
#include "viewer/ops/Annotations.h"
#include "viewer/ops/LabelPainting.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(Annotations, MeasurementTextFollowsTheFourHashesPattern)
{
    const struct {
        double length;
        QChar point;
        const char* text;
    } cases[] = {
        {23.456, '.', "23.46 mm"},
        {12, '.', "12. mm"},
        {0.5, '.', ".5 mm"},
        {0.004, '.', ". mm"},
        {99.999, '.', "100. mm"},
        {7.1, ',', "7,1 mm"},
        {1234.5, '.', "1234.5 mm"},
        {0.05, '.', ".05 mm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(measurementText(c.length, "mm", c.point), QString::fromLatin1(c.text)) << c.length;
}

TEST(Annotations, TheMeasurementCanBeReadOverAWhiteField)
{
    QImage field(200, 60, QImage::Format_RGB32);
    field.fill(Qt::white);
    {
        QPainter painter(&field);
        // The label is drawn at (10, 10) with the identity transform.
        paintLabel(painter, measurementLabel(10, 10, "23.46 mm"), QTransform());
    }
    int dark = 0;
    int yellow = 0;
    for (int y = 0; y < field.height(); ++y)
        for (int x = 0; x < field.width(); ++x) {
            const QColor c = field.pixelColor(x, y);
            dark += c.lightness() < 100;
            // Counts strongly yellow pixels: red and green above 200, blue below 80.
            yellow += c.red() > 200 && c.green() > 200 && c.blue() < 80;
        }
    // The yellow text stands on a dark ground.
    EXPECT_GT(yellow, 20);
    EXPECT_GT(dark, yellow);
}

TEST(Annotations, MeasuresInMillimetresFromPixelSpacingElseInPixels)
{
    ImageLabel line = newToolLabel(kMeasureTool, 0, 0);
    line.AddPoint(1, 1);
    // The points are (0, 0), (1, 1) and (30, 40), so the line spans 30 by 40 from first to last
    // point, 50 pixels.
    line.AddPoint(30, 40); // a line runs from its first point to its last
    platform::DicomImage plain, spaced, broken;
    ASSERT_TRUE(spaced.add(0x0028, 0x0030, "0.5\\0.25").ok()); // rows 0.5 mm apart, columns 0.25 mm
    ASSERT_TRUE(broken.add(0x0028, 0x0030, "0\\0.25").ok());

    const Measurement pixels = measure(line, plain);
    EXPECT_DOUBLE_EQ(pixels.length, 50);
    EXPECT_EQ(pixels.units, "pixels");
    const Measurement mm = measure(line, spaced);
    // Column spacing scales x and row spacing scales y: hypot(7.5, 20).
    EXPECT_DOUBLE_EQ(mm.length, std::hypot(30 * 0.25, 40 * 0.5));
    EXPECT_EQ(mm.units, "mm");
    EXPECT_EQ(measure(line, broken).units, "pixels") << "a spacing of 0 is no spacing";

    ImageLabel polyline = line;
    polyline.LabelType = kPolyLineLabel;
    // A polyline sums its segments: (0, 0) to (1, 1), then (1, 1) to (30, 40).
    EXPECT_DOUBLE_EQ(measure(polyline, plain).length, std::hypot(1, 1) + std::hypot(29, 39));
}

TEST(Annotations, ToolsDrawTheirLabelTypeInTheStyle)
{
    const struct {
        int tool;
        int type;
    } cases[] = {{kSelectTool, -1}, {kHandTool, -1}, {kMeasureTool, kLineLabel}, {kTextTool, kTextLabel},
        {kArrowTool, kArrowLabel}, {kLineTool, kLineLabel}, {kDrawTool, kPolyLineLabel},
        {kRectangleTool, kRectangleLabel}, {kEllipseTool, kEllipseLabel}, {kPolygonTool, kPolygonLabel}, {2, -1},
        {6, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(labelTypeForTool(c.tool), c.type) << c.tool;

    const ImageLabel text = newToolLabel(kTextTool, 5, 6);
    EXPECT_FALSE(text.Transparent) << "text labels are opaque";
    EXPECT_EQ(text.ForeColour, QColor(255, 0, 0));
    EXPECT_EQ(text.BackColour, QColor(0x40, 0x40, 0x40));
    EXPECT_EQ(text.FontName, "Arial");
    EXPECT_EQ(text.FontSize, 12);
    EXPECT_EQ(text.Points, QPolygonF({QPointF(5, 6)}));
    EXPECT_TRUE(newToolLabel(kRectangleTool, 0, 0).Transparent);

    // A text label's rubber band is a rectangle, a polygon's is a polyline, and an ellipse keeps
    // its own type.
    EXPECT_EQ(rubberBandOf(text).LabelType, kRectangleLabel);
    EXPECT_EQ(rubberBandOf(newToolLabel(kPolygonTool, 0, 0)).LabelType, kPolyLineLabel);
    EXPECT_EQ(rubberBandOf(newToolLabel(kEllipseTool, 0, 0)).LabelType, kEllipseLabel);
}

TEST(Annotations, SideMarkersAreReplacedByEightAndOtherLabelsStay)
{
    std::vector<ImageLabel> labels {newToolLabel(kLineTool, 1, 2)};
    // Three calls still leave eight markers, so each call removes the earlier markers before
    // adding its own.
    for (int refresh = 0; refresh < 3; ++refresh)
        replaceSideMarkers(labels, true);
    ASSERT_EQ(labels.size(), 9u);
    EXPECT_EQ(labels[0].LabelType, kLineLabel);
    const struct {
        const char* text;
        double left, top;
        int alignment;
    } expected[] = {{"LEFT", 0, 500, 0}, {"TOP", 400, 0, 1}, {"RIGHT", 800, 500, 2}, {"BOTTOM", 400, 800, 9}};
    for (int i = 0; i < 8; ++i) {
        const ImageLabel& marker = labels[size_t(i) + 1];
        const auto& e = expected[i % 4];
        EXPECT_EQ(marker.LabelType, kMarkerLabel);
        EXPECT_EQ(marker.Text, e.text);
        EXPECT_EQ(marker.Left, e.left) << e.text;
        EXPECT_EQ(marker.Top, e.top) << e.text;
        EXPECT_EQ(marker.Alignment, e.alignment) << e.text;
        EXPECT_EQ(marker.ForeColour, i < 4 ? QColor(Qt::black) : QColor(Qt::white)) << e.text;
    }
    // Passing false removes every marker and keeps only the line.
    replaceSideMarkers(labels, false);
    EXPECT_EQ(labels.size(), 1u);
}
