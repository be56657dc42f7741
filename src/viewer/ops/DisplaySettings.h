#pragma once

#include <QString>
#include <optional>

namespace platform {
class DicomImage;
}

// Which window controls the panel offers for an image, and the ranges they take.
struct WindowControls {
    enum class Sliders {
        None,          // the image brings its own VOI LUT: no window controls
        Combined,      // nuclear medicine: one slider sets width 2v and level v
        LevelAndWidth, // level and width each on its own slider
    };
    Sliders sliders = Sliders::None;
    // Level and width ranges apply only to LevelAndWidth; an 8-bit image raises the maxima only.
    bool eightBit = false;
};

inline const QString kNuclearMedicineImageStorage = QStringLiteral("1.2.840.10008.5.1.4.1.1.20");

WindowControls windowControlsFor(const platform::DicomImage& image);

// Whole number nearest to the value, halves to even.
int roundHalfEven(double value);

// The zoom slider runs on a base-2 logarithmic scale: 10 steps double the zoom.
double zoomForSlider(int position);
int sliderForZoom(double zoom);
// A zoom as the box shows it: in the regional form, so that parseZoom reads it back ("0.125" is 125 in German).
QString zoomText(double zoom, int digits);
// The zoom typed into the box; nothing for text that is no number, or a zoom of 0 or below.
std::optional<double> parseZoom(const QString& text);
// A typed whole-number value for the level and width boxes, halves to even; nothing for text that is no number.
std::optional<int> parseWindowValue(const QString& text);
