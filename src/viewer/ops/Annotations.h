#pragma once

#include "viewer/ops/ImageLabel.h"

#include <QChar>
#include <QString>
#include <vector>

namespace platform {
class DicomImage;
}

// The viewer's mouse tools, numbered as the panel numbers them.
enum MouseTool : int {
    kSelectTool = 1,
    kHandTool = 3,
    kTextTool = 4,
    kMeasureTool = 5,
    kArrowTool = 7,
    kLineTool = 8,
    kDrawTool = 9,
    kRectangleTool = 10,
    kEllipseTool = 11,
    kPolygonTool = 12,
};

// The label type a tool draws, or -1 for Select and Hand, which draw none.
int labelTypeForTool(int tool);

// A new label of the tool at a press, in the annotation style every label takes: red Arial 12 on dark grey, line
// width 1, left aligned, transparent except text labels, scaling with its image.
ImageLabel newToolLabel(int tool, double x, double y);

// The label a drag draws as its rubber band: a text label shows as its rectangle, a polygon as an open polyline.
ImageLabel rubberBandOf(const ImageLabel& label);

struct Measurement {
    double length = 0;
    QString units;
};
// The length of a line (first to last point) or polyline held in the image's pixels: in millimetres from the
// image's Pixel Spacing, in pixels when it has none.
Measurement measure(const ImageLabel& label, const platform::DicomImage& image);
// The length as the measurement label reads it: rounded to two decimals in single precision, no leading zero before
// the separator, no trailing zeros after it, the separator always written ("23.46", "12.", ".5"), then the units.
QString measurementText(double length, const QString& units, QChar decimalPoint);
// The yellow Arial Bold 8.25 text label that shows a measurement at the release point.
ImageLabel measurementLabel(double x, double y, const QString& text);

// Drops the image's side markers and, when markers are on, adds the eight new ones: "LEFT", "TOP", "RIGHT" and
// "BOTTOM" in black Arial Bold 9, then the four again in white in the default font. Other labels stay as they are.
void replaceSideMarkers(std::vector<ImageLabel>& labels, bool markersOn);
