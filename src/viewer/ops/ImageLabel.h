#pragma once

#include <QColor>
#include <QPolygonF>
#include <QRectF>
#include <QString>

// The toolkit's label type codes.
enum LabelType : int {
    kTextLabel = 0,
    kEllipseLabel = 1,
    kRectangleLabel = 2,
    kLineLabel = 3,
    kPolyLineLabel = 4,
    kPolygonLabel = 5,
    kMarkerLabel = 7,
    kArrowLabel = 10,
};

// An annotation. A label tied to an image holds the image's own pixel coordinates; a side marker holds a place on a
// 0 to 1000 scale across its image's cell; a label being drawn holds viewer coordinates.
struct ImageLabel {
    int LabelType = kTextLabel;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    QPolygonF Points; // the vertices, from the press on
    QString Text;
    QString FontName;
    double FontSize = 0; // points; 0 for the default font
    bool Bold = false;
    QColor ForeColour = Qt::white;
    QColor BackColour = Qt::black;
    bool Transparent = true;
    int LineWidth = 1;
    int Alignment = 0; // 0 left, 1 centre, 2 right, 9 centred at the bottom
    bool ScaleWithImage = false;
    bool RubberBand = false;

    QRectF rect() const { return QRectF(Left, Top, Width, Height); }
    void AddPoint(double x, double y) { Points << QPointF(x, y); }
};
