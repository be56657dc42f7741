/*
 * Paints one ImageLabel with a QPainter. paintLabel maps the label's rectangle and points through
 * the transform, and sets a cosmetic pen with either XOR composition for rubber bands or
 * antialiasing for the rest. It then draws by label type, handing arrows to paintArrow, and text
 * labels plus any type it does not list, side markers included, to paintText. Saving and restoring
 * the painter leaves the caller's pen, font and composition mode as they were.
 */
#include "viewer/ops/LabelPainting.h"

#include <QFont>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

Qt::Alignment textAlignment(int alignment)
{
    // Codes other than 1, 2 and 9, including 0, fall back to left and top alignment.
    switch (alignment) {
    case 1:
        return Qt::AlignHCenter | Qt::AlignTop;
    case 2:
        return Qt::AlignRight | Qt::AlignTop;
    case 9:
        return Qt::AlignHCenter | Qt::AlignBottom;
    default:
        return Qt::AlignLeft | Qt::AlignTop;
    }
}

void paintArrow(QPainter& painter, const QLineF& line)
{
    painter.drawLine(line);
    // A shaft shorter than one unit is drawn without a head.
    if (line.length() < 1)
        return;
    // The head at the end of the drag, its sides 12 pixels long at 30 degrees from the shaft.
    const QLineF back(line.p2(), line.p1());
    QLineF side = back;
    side.setLength(12);
    // back runs from the tip toward the start, so turning a 12-long copy 30 degrees each way gives
    // the two sides of the head at the tip.
    side.setAngle(back.angle() + 30);
    painter.drawLine(side);
    side.setAngle(back.angle() - 30);
    painter.drawLine(side);
}

void paintText(QPainter& painter, const ImageLabel& label, const QRectF& rect, double scale)
{
    QFont font(label.FontName.isEmpty() ? painter.font().family() : label.FontName);
    // A FontSize of 0 stands for the default size of 8.25 points.
    const double points = label.FontSize > 0 ? label.FontSize : 8.25;
    // A transform that doubles both axes has scale 2, so a 12-point scaling label is drawn at 24
    // points. No font goes below 1 point.
    font.setPointSizeF(std::max(1.0, points * (label.ScaleWithImage ? scale : 1.0)));
    font.setBold(label.Bold);
    painter.setFont(font);
    // A rectangle under one unit across is replaced by a box fitted to the text plus 2 units,
    // anchored at its top-left corner.
    const QRectF area = rect.width() < 1 || rect.height() < 1
        ? QRectF(rect.topLeft(), painter.fontMetrics().boundingRect(label.Text).size() + QSizeF(2, 2))
        : rect;
    if (!label.Transparent)
        painter.fillRect(area, label.BackColour);
    painter.setPen(label.ForeColour);
    painter.drawText(area, int(textAlignment(label.Alignment) | Qt::TextDontClip), label.Text);
}

}

void paintLabel(QPainter& painter, const ImageLabel& label, const QTransform& toScreen)
{
    painter.save();
    // normalized gives a positive width and height when the label was dragged up or left.
    const QRectF rect = toScreen.mapRect(label.rect().normalized());
    const QPolygonF points = toScreen.map(label.Points);
    QPen pen(label.RubberBand ? QColor(Qt::white) : label.ForeColour, std::max(1, label.LineWidth));
    pen.setCosmetic(true);
    if (label.RubberBand)
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    else
        painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A line or arrow runs from the first to the last point, or along the rectangle's diagonal
    // when there are no points.
    const QLineF line(
        points.isEmpty() ? rect.topLeft() : points.first(), points.isEmpty() ? rect.bottomRight() : points.last());
    switch (label.LabelType) {
    case kEllipseLabel:
        painter.drawEllipse(rect);
        break;
    case kRectangleLabel:
        painter.drawRect(rect);
        break;
    case kLineLabel:
        painter.drawLine(line);
        break;
    case kArrowLabel:
        paintArrow(painter, line);
        break;
    case kPolyLineLabel:
        painter.drawPolyline(points);
        break;
    case kPolygonLabel:
        painter.drawPolygon(points);
        break;
    default:
        // The square root of the determinant's magnitude is the geometric mean of the two axis
        // scales.
        paintText(painter, label, rect, std::sqrt(std::abs(toScreen.determinant())));
        break;
    }
    painter.restore();
}
