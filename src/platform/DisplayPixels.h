#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class DicomImage;

// The value types of grey values after the modality transform that a window table can map.
enum class GreyType { Uint8, Sint8, Uint16, Sint16 };

// The grey values of one frame, after the modality transform: rows of width values one after the other.
struct GreyValues {
    const void* data = nullptr;
    GreyType type = GreyType::Uint8;
    int width = 0;
    bool invert = false; // MONOCHROME1: the lowest value is shown white
    // The values the transform can give, a small part of a 16-bit type's for 12 bits stored: a window table
    // made for these alone is quicker to fill and stays in the cache.
    int lowest = 0, highest = 0;
};

// A linear window: its centre and width in the values after the modality transform.
struct DisplayWindow {
    double level = 0;
    double width = 1;
};

// The size, frames and colour of an image's display pixels.
struct PixelShape {
    int width = 0;
    int height = 0;
    int frames = 0;
    bool monochrome = false;
};

// How a picture is brought to another size: averaging its pixels (to shrink) or interpolating them (to magnify).
enum class Scaling { Average, Bilinear };

// The toolkit's display pixels of one image: every frame decoded and through its modality transform, as the
// toolkit shows them. Built from an image object, which must outlive it. Knows no window on screen.
// Not thread-safe: one thread at a time per object.
class DisplayPixels {
public:
    // Decodes the image's pixels; null with the reason in error when the toolkit cannot show them.
    static std::unique_ptr<DisplayPixels> build(DicomImage& image, QString* error);
    // The shape build() will give, from the attributes alone, for an image whose checkPixels() found nothing
    // wrong: nothing is decoded. None, with the reason in error, when the image has no pixel data or a colour
    // model the toolkit does not show.
    static std::optional<PixelShape> shapeOf(const DicomImage& image, QString* error);
    ~DisplayPixels();
    DisplayPixels(const DisplayPixels&) = delete;
    DisplayPixels& operator=(const DisplayPixels&) = delete;

    int width() const;
    int height() const;
    int frameCount() const;
    bool isMonochrome() const;

    // The window stored with a grey image, else one that spans its values; for colour, one that leaves the
    // values as they are.
    DisplayWindow startingWindow();
    // The grey values of a frame (from 0), when a window table can map them: none for colour, for overlays,
    // for value types wider than 16 bits or for a frame the image does not have.
    std::optional<GreyValues> greyValues(int frame) const;
    // The part source of the frame's grey values from greyValues(), brought to the size output as the toolkit
    // scales (cut out first, then scaled whole), into buffer, in the same value type.
    void scaleGreyValues(const GreyValues& frame, const QRect& source, const QSize& output, Scaling scaling,
        std::vector<uchar>& buffer) const;
    // One frame on its own, cut to source and brought to the size output, each step only when it changes
    // something; null when the toolkit fails.
    std::unique_ptr<DisplayPixels> region(int frame, const QRect& source, const QSize& output, Scaling scaling) const;
    // The frame's 8-bit picture in 32-bit screen pixels, a grey one under the window; out's memory is reused
    // when it has the right size. Null when the toolkit cannot render it.
    QImage picture(int frame, const DisplayWindow& window, QImage out);

private:
    // The toolkit's own image object.
    struct Toolkit;

    explicit DisplayPixels(std::unique_ptr<Toolkit> toolkit);

    std::unique_ptr<Toolkit> m_toolkit;
};

}
