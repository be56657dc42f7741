#pragma once

#include "viewer/ops/ImageLabel.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class DicomImage;
class DisplayPixels;
}
class ViewerImage;

// A window value that its image may still have to work out: the window stored with a grey image, else one that
// spans its values, which takes decoding every pixel. Reading it first works it out; setting it replaces it.
class WindowValue {
public:
    WindowValue(double value) : m_value(value) { }
    WindowValue(const WindowValue& other) : m_value(other) { }
    WindowValue& operator=(const WindowValue& other) { return *this = double(other); }
    WindowValue& operator=(double value)
    {
        m_value = value;
        m_owner = nullptr;
        return *this;
    }
    WindowValue& operator+=(double step) { return *this = double(*this) + step; }
    operator double() const;

private:
    friend class ViewerImage;
    double m_value;
    // The image that works the value out at its first reading.
    ViewerImage* m_owner = nullptr;
};

// How one image is shown in its cell. Changing a value takes effect at the viewer's next repaint.
struct ImageDisplay {
    WindowValue WindowLevel = 0; // window centre, in the image's values after the modality transform
    WindowValue WindowWidth = 1;
    double Zoom = 1;           // screen pixels per image pixel, unless stretched
    bool StretchToFit = false; // fit the whole image into its cell, keeping its proportions
    int ScrollX = 0;           // pan in screen pixels; positive values move the image left and up
    int ScrollY = 0;
    int Frame = 0;             // from 0
    int BorderWidth = 0;
    QColor BorderColour = Qt::red;
    // Two display flags the panel sets; 0 asks for the enhanced display.
    int EnhanceFlagA = 1;
    int EnhanceFlagB = 1;
    std::vector<ImageLabel> Labels;
};

// Where an image lies in a cell: a point p of the image is drawn at origin + p * scale.
struct ImagePlacement {
    double scale = 0;
    QPointF origin;

    bool isValid() const { return scale > 0; }
};

// The 8-bit picture of an image for one cell, and where its top left corner goes in that cell.
struct ImageRendering {
    QImage image;
    QPoint at;
};

// One image of the viewer: its DICOM image object, the toolkit's display pixels made from it when they are first
// needed (a paint, a picture, a reading of the window), and how it is displayed. Until then the image holds only
// its DICOM object: its size, frames and colour come from the attributes. A captured colour still shows its own
// frame and never builds the toolkit's pixels.
// Rendering is cached, so repainting an unchanged image only draws the picture it already has.
// Made on any thread; from then on used by one thread at a time, the user interface's once it is shown.
class ViewerImage {
public:
    // An empty image: an image object without pixels, draws nothing.
    ViewerImage();
    ~ViewerImage();
    ViewerImage(const ViewerImage&) = delete;
    ViewerImage& operator=(const ViewerImage&) = delete;

    // Reads a DICOM file; null with the reason in error when it is unreadable or holds no displayable image.
    static std::shared_ptr<ViewerImage> fromFile(const QString& path, QString* error);
    // Takes over an image object built in memory.
    static std::shared_ptr<ViewerImage> fromImage(std::unique_ptr<platform::DicomImage> image, QString* error);
    // Takes over a still just made from this colour frame (DicomImage::importImage or importImageAsJpeg) and shows
    // the frame itself: the toolkit's copy of its pixels is never built. Other frames go the way of fromImage.
    static std::shared_ptr<ViewerImage> fromCapturedFrame(
        std::unique_ptr<platform::DicomImage> image, const QImage& frame, QString* error);

    bool isEmpty() const { return m_width <= 0; }
    platform::DicomImage& dicom() const { return *m_dicom; }
    QString path() const { return m_path; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int frameCount() const { return m_frames; }
    bool isMonochrome() const { return m_monochrome; }

    ImageDisplay display;

    // The picture for a cell of the given size under the current display values.
    ImageRendering render(const QSize& cell);
    // The whole frame (from 0) at the image's own size as the viewer shows it: a grey image under its window.
    // Null for an empty image or a frame it does not have.
    QImage picture(int frame);
    // Draws the grey picture for a cell straight into a picture of 32-bit screen pixels, the cell placed at
    // cell's position in it, writing only inside clip; this spares the copy render() keeps and its drawing.
    // Gives the part of the picture the image covers (empty when none of it shows), or nothing, having drawn
    // nothing, for the images only render() draws (colour, overlays, wide value types).
    std::optional<QRect> drawInto(QImage& device, const QRect& cell, const QRegion& clip);
    // Where the image lies in a cell of that size: zoomed and panned, or stretched to fit; invalid for an image
    // without pixels.
    ImagePlacement placement(const QSize& cell) const;

    // The part of the image a cell shows and the size it is drawn at.
    struct Region {
        QRect source;
        QSize output;
        int frame = 0;
        bool operator==(const Region& o) const { return source == o.source && output == o.output && frame == o.frame; }
    };
    // The region a cell of that size shows and where its top left corner goes; false when none of it shows.
    bool place(const QSize& cell, Region& region, QPoint& at) const;

private:
    friend class WindowValue;

    // The display pixels, built at the first call and, when the window is still to be worked out, with it; null
    // when the toolkit cannot show the image or it shows its own frame.
    platform::DisplayPixels* displayPixels();
    platform::DisplayPixels* pixelsFor(const Region& region, int& frame);
    // Renders into out, reusing its memory when it has the right size.
    QImage renderOutput(platform::DisplayPixels& pixels, int frame, QImage out);
    // A colour frame's whole 8-bit picture: the one place it is made, in reuse's memory when that fits it.
    QImage wholeColourFrame(int frame, QImage reuse = QImage());
    QImage colourOutput(const Region& region);

    std::unique_ptr<platform::DicomImage> m_dicom;
    std::unique_ptr<platform::DisplayPixels> m_pixels;
    bool m_pixelsTried = false;
    // A captured colour still's own frame, in place of m_pixels.
    QImage m_frame;
    QString m_path;
    int m_width = 0;
    int m_height = 0;
    int m_frames = 0;
    bool m_monochrome = false;

    // The clipped and scaled copy of the last region of a monochrome image, so a new window only re-renders it.
    std::unique_ptr<platform::DisplayPixels> m_scaled;
    Region m_scaledRegion;
    // The values of the region last drawn straight into a picture, clipped and scaled as the toolkit would, so
    // a new window only maps them again.
    std::vector<unsigned char> m_regionValues;
    std::optional<Region> m_valuesRegion;
    // A colour image's whole frame, kept from its second picture on, and the frame whose first picture was made.
    QImage m_whole;
    int m_wholeFrame = 0;
    int m_firstShownFrame = -1;
    // The last 8-bit picture, kept in the screen's format, and what it was made from.
    QImage m_output;
    Region m_outputRegion;
    double m_outputLevel = 0;
    double m_outputWidth = 0;
};
