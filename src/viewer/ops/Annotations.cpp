/*
 * Builds, styles and measures the labels drawn on viewer images. It maps a mouse tool to a label
 * type and creates new tool labels in one shared style. It turns a label into its rubber-band form
 * and measures line and path labels, in millimetres from the image's Pixel Spacing or else in
 * pixels. It formats lengths and rebuilds the four side markers. A new tool label starts with one
 * point at the press position, and callers add further points and the size.
 */
#include "viewer/ops/Annotations.h"

#include "platform/DicomImage.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace {

const QColor kStyleText(0xff, 0x00, 0x00);
const QColor kStyleBack(0x40, 0x40, 0x40);
constexpr double kMarkerSize = 200;

ImageLabel styled(int type, double x, double y)
{
    ImageLabel label;
    label.LabelType = type;
    label.Transparent = true;
    label.BackColour = kStyleBack;
    label.ForeColour = kStyleText;
    label.FontName = QStringLiteral("Arial");
    label.FontSize = 12;
    label.LineWidth = 1;
    label.Alignment = 0;
    label.ScaleWithImage = true;
    label.Left = x;
    label.Top = y;
    label.AddPoint(x, y);
    return label;
}

// TOP gets Left 400, RIGHT gets Left 800 with Top 500, LEFT gets Top 500, and any other text gets
// Left 400 with Top 800. A coordinate that is not set keeps ImageLabel's default.
ImageLabel marker(const QString& text, int alignment)
{
    ImageLabel label;
    label.LabelType = kMarkerLabel;
    label.Text = text;
    label.Width = kMarkerSize;
    label.Height = kMarkerSize;
    label.ForeColour = Qt::white;
    label.Alignment = alignment;
    if (text == QLatin1String("LEFT")) {
        label.Top = 500;
    } else if (text == QLatin1String("TOP")) {
        label.Left = 500 - label.Width / 2;
    } else if (text == QLatin1String("RIGHT")) {
        label.Left = 1000 - label.Width;
        label.Top = 500;
    } else {
        label.Left = 500 - label.Width / 2;
        label.Top = 1000 - label.Height;
    }
    return label;
}

}

// Measure and Line both make line labels. Select, Hand and any unknown tool give -1, which the
// viewer treats as "not drawing".
int labelTypeForTool(int tool)
{
    switch (tool) {
    case kMeasureTool:
    case kLineTool:
        return kLineLabel;
    case kTextTool:
        return kTextLabel;
    case kArrowTool:
        return kArrowLabel;
    case kDrawTool:
        return kPolyLineLabel;
    case kRectangleTool:
        return kRectangleLabel;
    case kEllipseTool:
        return kEllipseLabel;
    case kPolygonTool:
        return kPolygonLabel;
    default:
        return -1;
    }
}

ImageLabel newToolLabel(int tool, double x, double y)
{
    ImageLabel label = styled(labelTypeForTool(tool), x, y);
    if (tool == kTextTool)
        label.Transparent = false;
    return label;
}

// While being dragged, a text label shows as a rectangle and a polygon as an open polyline.
ImageLabel rubberBandOf(const ImageLabel& label)
{
    ImageLabel band = label;
    if (band.LabelType == kTextLabel)
        band.LabelType = kRectangleLabel;
    else if (band.LabelType == kPolygonLabel)
        band.LabelType = kPolyLineLabel;
    band.RubberBand = true;
    band.Transparent = true;
    return band;
}

Measurement measure(const ImageLabel& label, const platform::DicomImage& image)
{
    // Pixel Spacing is the distance between rows, then between columns.
    const QVariantList spacing = image.item(0x0028, 0x0030).values;
    double rowSpacing = 1, columnSpacing = 1;
    bool millimetres = false;
    if (spacing.size() == 2) {
        bool rowOk = false, columnOk = false;
        rowSpacing = spacing[0].toString().trimmed().toDouble(&rowOk);
        columnSpacing = spacing[1].toString().trimmed().toDouble(&columnOk);
        millimetres = rowOk && columnOk && rowSpacing > 0 && columnSpacing > 0;
        if (!millimetres)
            rowSpacing = columnSpacing = 1;
    }
    auto distance = [&](const QPointF& a, const QPointF& b) {
        return std::hypot((b.x() - a.x()) * columnSpacing, (b.y() - a.y()) * rowSpacing);
    };
    double length = 0;
    // A line label uses only its first and last points. Other labels sum each segment between
    // neighbouring points, so a polygon's closing side is not counted.
    if (label.LabelType == kLineLabel && !label.Points.isEmpty())
        length = distance(label.Points.first(), label.Points.last());
    else
        for (int i = 1; i < label.Points.size(); ++i)
            length += distance(label.Points[i - 1], label.Points[i]);
    return {length, millimetres ? QStringLiteral("mm") : QStringLiteral("pixels")};
}

QString measurementText(double length, const QString& units, QChar decimalPoint)
{
    // The length is rounded to hundredths and trailing zeros are trimmed, and a zero whole part is
    // left out. For example, 3.5 gives "3.5 mm", 0.25 gives ".25 mm" and -0.25 gives "-.25 mm".
    const long hundredths = std::lround(double(float(length)) * 100);
    const long whole = std::labs(hundredths) / 100;
    QString fraction = QString::number(std::labs(hundredths) % 100).rightJustified(2, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString number = hundredths < 0 ? QStringLiteral("-") : QString();
    if (whole > 0)
        number += QString::number(whole);
    number += decimalPoint + fraction;
    return number + QLatin1Char(' ') + units;
}

ImageLabel measurementLabel(double x, double y, const QString& text)
{
    ImageLabel label = styled(kTextLabel, x, y);
    label.ForeColour = QColor(0xff, 0xff, 0x00);
    // On the style's dark backing: yellow alone cannot be read over bright tissue or a white field.
    label.Transparent = false;
    label.FontName = QStringLiteral("Arial");
    label.Bold = true;
    label.FontSize = 8.25;
    label.Text = text;
    return label;
}

void replaceSideMarkers(std::vector<ImageLabel>& labels, bool markersOn)
{
    // Every existing marker is removed first, so repeated calls never pile up duplicates.
    labels.erase(std::remove_if(labels.begin(), labels.end(),
                     [](const ImageLabel& label) { return label.LabelType == kMarkerLabel; }),
        labels.end());
    if (!markersOn)
        return;
    const std::pair<const char*, int> sides[] = {{"LEFT", 0}, {"TOP", 1}, {"RIGHT", 2}, {"BOTTOM", 9}};
    // The black ones first, in a bold face, so the white ones stand on a dark edge on any image.
    for (const auto& [text, alignment] : sides) {
        ImageLabel shadow = marker(QString::fromLatin1(text), alignment);
        shadow.ForeColour = Qt::black;
        shadow.FontName = QStringLiteral("Arial");
        shadow.Bold = true;
        shadow.FontSize = 9;
        labels.push_back(shadow);
    }
    for (const auto& [text, alignment] : sides)
        labels.push_back(marker(QString::fromLatin1(text), alignment));
}
