#pragma once

#include "viewer/ops/ImageLabel.h"

#include <QTransform>

class QPainter;

// Paints a label whose coordinates the transform takes to the painter's. Fonts grow with the transform only for a
// label that scales with its image; lines keep their width. A rubber band is drawn inverting what lies under it,
// so drawing it twice leaves the picture as it was.
void paintLabel(QPainter& painter, const ImageLabel& label, const QTransform& toScreen);
