/*
 * Chooses the window controls the panel offers for an image from its tags, and converts between
 * zoom slider positions, zoom box text and typed window values. All typed text goes through
 * parseNumber, which tries the regional form first and the C locale's point form second.
 */
#include "viewer/ops/DisplaySettings.h"

#include "platform/DicomImage.h"

#include <QLocale>
#include <cmath>
#include <limits>

WindowControls windowControlsFor(const platform::DicomImage& image)
{
    // The VOI LUT test comes before the SOP class test, so a nuclear medicine image that brings
    // its own LUT also gets no sliders.
    if (image.item(0x0028, 0x3010).exists)
        return {WindowControls::Sliders::None, false};
    if (image.item(0x0008, 0x0016).text().trimmed() == kNuclearMedicineImageStorage)
        return {WindowControls::Sliders::Combined, false};
    return {WindowControls::Sliders::LevelAndWidth, image.item(0x0028, 0x0100).value().toInt() == 8};
}

int roundHalfEven(double value)
{
    // In the default rounding mode nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(value));
}

double zoomForSlider(int position)
{
    return std::pow(2.0, position / 10.0);
}

int sliderForZoom(double zoom)
{
    // A zoom of 2 gives position 10 and a zoom of 0.5 gives -10, the inverse of zoomForSlider.
    return roundHalfEven(10 * std::log(zoom) / std::log(2.0));
}

namespace {

// A number as the user types it: in the regional form, or with a point.
std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}

QString zoomText(double zoom, int digits)
{
    return QLocale().toString(zoom, 'g', digits);
}

std::optional<double> parseZoom(const QString& text)
{
    const auto zoom = parseNumber(text);
    if (!zoom || !(*zoom > 0))
        return std::nullopt;
    return zoom;
}

std::optional<int> parseWindowValue(const QString& text)
{
    const auto value = parseNumber(text);
    // Capping the magnitude at half of int's maximum keeps the rounded result well within int.
    if (!value || std::abs(*value) > std::numeric_limits<int>::max() / 2)
        return std::nullopt;
    return roundHalfEven(*value);
}
