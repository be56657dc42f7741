#include "viewer/ops/ViewerImage.h"

#include "platform/DicomImage.h"
#include "platform/DisplayPixels.h"
#include "platform/JpegStillDecoder.h"
#include "viewer/ops/WindowTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

using platform::DisplayPixels;
using platform::GreyType;
using platform::GreyValues;

namespace {

template <class T>
void mapThroughWindow(
    const GreyValues& values, const ImageDisplay& display, const QRect& source, QImage& out, QPoint to)
{
    // A one-byte type's table spans the type, which costs nothing; a wider one's only the values there are.
    constexpr bool wholeType = sizeof(T) == 1;
    const QRgb* table = windowTable(
        wholeType ? std::numeric_limits<T>::min() : std::max<int>(values.lowest, std::numeric_limits<T>::min()),
        wholeType ? std::numeric_limits<T>::max() : std::min<int>(values.highest, std::numeric_limits<T>::max()),
        display.WindowLevel, display.WindowWidth, values.invert);
    const T* from = static_cast<const T*>(values.data) + size_t(source.y()) * values.width + source.x();
    const int outStride = int(out.bytesPerLine() / sizeof(QRgb));
    mapThroughTable(
        from, values.width, source.size(), table, reinterpret_cast<QRgb*>(out.scanLine(to.y())) + to.x(), outStride);
}

// Maps the source rectangle of the values through the display's window into out, from the point to.
void mapThroughWindow(
    const GreyValues& values, const ImageDisplay& display, const QRect& source, QImage& out, QPoint to)
{
    switch (values.type) {
    case GreyType::Uint8:
        return mapThroughWindow<std::uint8_t>(values, display, source, out, to);
    case GreyType::Sint8:
        return mapThroughWindow<std::int8_t>(values, display, source, out, to);
    case GreyType::Uint16:
        return mapThroughWindow<std::uint16_t>(values, display, source, out, to);
    case GreyType::Sint16:
        return mapThroughWindow<std::int16_t>(values, display, source, out, to);
    }
}

// The part of a whole colour frame a region shows, at its drawn size, in memory of its own: the part is read in
// place, never copied before it is scaled.
QImage shownPart(const QImage& whole, const ViewerImage::Region& region)
{
    const QRect& source = region.source;
    const QImage part(whole.constScanLine(source.y()) + ptrdiff_t(source.x()) * (whole.depth() / 8), source.width(),
        source.height(), whole.bytesPerLine(), whole.format());
    if (source.size() == region.output)
        return part.copy();
    return part.scaled(region.output, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Downscaling averages the source pixels; magnifying interpolates bilinearly.
platform::Scaling scalingFor(const QSize& from, const QSize& to)
{
    return (to.width() > from.width() && to.height() > from.height()) ? platform::Scaling::Bilinear
                                                                      : platform::Scaling::Average;
}

}

ViewerImage::ViewerImage() : m_dicom(std::make_unique<platform::DicomImage>())
{
}
ViewerImage::~ViewerImage() = default;

std::shared_ptr<ViewerImage> ViewerImage::fromFile(const QString& path, QString* error)
{
    auto dicom = std::make_unique<platform::DicomImage>();
    const platform::DicomResult read = dicom->read(path);
    if (!read.ok()) {
        if (error)
            *error = read.error;
        return nullptr;
    }
    auto image = fromImage(std::move(dicom), error);
    if (image)
        image->m_path = path;
    else if (error)
        *error = QStringLiteral("%1: %2").arg(path, *error);
    return image;
}

std::shared_ptr<ViewerImage> ViewerImage::fromImage(std::unique_ptr<platform::DicomImage> dicom, QString* error)
{
    // The toolkit sets up the whole image from the attributes: a file that claims more than it holds is refused
    // before it can take the memory or be shown padded with invented pixels.
    // Its first frame is decoded now, once the pixels are known to hold it: a damaged stream is refused when the
    // image is opened or imported, not shown later as a black cell.
    platform::DicomResult checked = dicom->checkPixels();
    if (checked.ok())
        checked = dicom->checkFirstFrame();
    if (!checked.ok()) {
        if (error)
            *error = checked.error;
        return nullptr;
    }
    const std::optional<platform::PixelShape> shape = DisplayPixels::shapeOf(*dicom, error);
    if (!shape)
        return nullptr;
    auto image = std::make_shared<ViewerImage>();
    image->m_dicom = std::move(dicom);
    image->m_width = shape->width;
    image->m_height = shape->height;
    image->m_frames = shape->frames;
    image->m_monochrome = shape->monochrome;
    if (shape->monochrome) {
        // Worked out with the pixels, when first read.
        image->display.WindowLevel.m_owner = image.get();
        image->display.WindowWidth.m_owner = image.get();
    } else {
        image->display.WindowLevel = 128;
        image->display.WindowWidth = 256;
    }
    return image;
}

std::shared_ptr<ViewerImage> ViewerImage::fromCapturedFrame(
    std::unique_ptr<platform::DicomImage> dicom, const QImage& frame, QString* error)
{
    const bool sameColourPixels = frame.format() == QImage::Format_RGB888 && dicom->frameCount() == 1
        && frame.size() == QSize(dicom->width(), dicom->height());
    if (!sameColourPixels)
        return fromImage(std::move(dicom), error);
    auto image = std::make_shared<ViewerImage>();
    image->display.WindowLevel = 128;
    image->display.WindowWidth = 256;
    image->m_dicom = std::move(dicom);
    image->m_frame = frame;
    image->m_width = frame.width();
    image->m_height = frame.height();
    image->m_frames = 1;
    return image;
}

WindowValue::operator double() const
{
    if (m_owner)
        m_owner->displayPixels();
    return m_value;
}

DisplayPixels* ViewerImage::displayPixels()
{
    if (m_pixelsTried || !m_frame.isNull())
        return m_pixels.get();
    m_pixelsTried = true;
    m_pixels = DisplayPixels::build(*m_dicom, nullptr);
    const platform::DisplayWindow window = m_pixels ? m_pixels->startingWindow() : platform::DisplayWindow {};
    for (auto [value, start] : {std::pair {&display.WindowLevel, window.level}, {&display.WindowWidth, window.width}})
        if (value->m_owner) {
            value->m_value = start;
            value->m_owner = nullptr;
        }
    return m_pixels.get();
}

ImagePlacement ViewerImage::placement(const QSize& cell) const
{
    const double w = width(), h = height();
    if (w <= 0 || h <= 0 || cell.isEmpty())
        return {};
    const double scale = display.StretchToFit ? std::min(cell.width() / w, cell.height() / h) : display.Zoom;
    if (!(scale > 0) || !std::isfinite(scale))
        return {};
    // Centred in the cell, then moved by the pan, which a stretched image ignores.
    const double x0 = (cell.width() - w * scale) / 2 - (display.StretchToFit ? 0 : display.ScrollX);
    const double y0 = (cell.height() - h * scale) / 2 - (display.StretchToFit ? 0 : display.ScrollY);
    return {scale, QPointF(x0, y0)};
}

bool ViewerImage::place(const QSize& cell, Region& region, QPoint& at) const
{
    const ImagePlacement placed = placement(cell);
    if (!placed.isValid())
        return false;
    const double scale = placed.scale, x0 = placed.origin.x(), y0 = placed.origin.y();
    const int left = std::max(0, int(std::floor(-x0 / scale)));
    const int top = std::max(0, int(std::floor(-y0 / scale)));
    const int right = std::min(width(), int(std::ceil((cell.width() - x0) / scale)));
    const int bottom = std::min(height(), int(std::ceil((cell.height() - y0) / scale)));
    if (left >= right || top >= bottom)
        return false;
    region.source = QRect(left, top, right - left, bottom - top);
    region.output = QSize(std::max(1, int(std::lround(region.source.width() * scale))),
        std::max(1, int(std::lround(region.source.height() * scale))));
    region.frame = std::clamp(display.Frame, 0, frameCount() - 1);
    at = QPoint(int(std::lround(x0 + left * scale)), int(std::lround(y0 + top * scale)));
    return true;
}

DisplayPixels* ViewerImage::pixelsFor(const Region& region, int& frame)
{
    DisplayPixels* pixels = displayPixels();
    const QRect whole(0, 0, width(), height());
    if (!pixels || (region.source == whole && region.output == whole.size())) {
        frame = region.frame;
        return pixels;
    }
    frame = 0;
    if (!(m_scaled && m_scaledRegion == region)) {
        m_scaled = pixels->region(
            region.frame, region.source, region.output, scalingFor(region.source.size(), region.output));
        m_scaledRegion = region;
    }
    return m_scaled.get();
}

QImage ViewerImage::renderOutput(DisplayPixels& pixels, int frame, QImage out)
{
    const QSize size(pixels.width(), pixels.height());
    if (const auto values = pixels.greyValues(frame)) {
        if (out.size() != size)
            out = QImage(size, QImage::Format_RGB32);
        mapThroughWindow(*values, display, QRect(QPoint(), size), out, QPoint());
        return out;
    }
    return pixels.picture(frame, {display.WindowLevel, display.WindowWidth}, std::move(out));
}

QImage ViewerImage::wholeColourFrame(int frame, QImage reuse)
{
    if (!m_frame.isNull())
        return m_frame.convertToFormat(QImage::Format_RGB32);
    // A stored JPEG still goes straight from libjpeg-turbo into the picture; the toolkit decodes the rest.
    if (std::optional<QImage> decoded = platform::decodeJpegStill(*m_dicom, frame, std::move(reuse)))
        return *std::move(decoded);
    DisplayPixels* pixels = displayPixels();
    return pixels ? renderOutput(*pixels, frame, std::move(reuse)) : QImage();
}

QImage ViewerImage::colourOutput(const Region& region)
{
    // A colour picture does not change with the window. Most stills are only ever shown at one size, so the
    // first picture of a frame is cut and scaled from a whole frame made in memory every image reuses; from the
    // second on the whole frame is kept, and zooming or resizing only scales it again.
    if (!m_whole.isNull() && m_wholeFrame == region.frame)
        return shownPart(m_whole, region);
    if (m_firstShownFrame == region.frame) {
        m_whole = wholeColourFrame(region.frame);
        m_wholeFrame = region.frame;
        return m_whole.isNull() ? QImage() : shownPart(m_whole, region);
    }
    m_firstShownFrame = region.frame;
    // User-interface thread only, as every viewer image.
    static QImage shared;
    shared = wholeColourFrame(region.frame, std::move(shared));
    return shared.isNull() ? QImage() : shownPart(shared, region);
}

ImageRendering ViewerImage::render(const QSize& cell)
{
    Region region;
    QPoint at;
    if (isEmpty() || !place(cell, region, at))
        return {};
    const bool windowed = isMonochrome();
    const bool cached = !m_output.isNull() && region == m_outputRegion
        && (!windowed || (m_outputLevel == display.WindowLevel && m_outputWidth == display.WindowWidth));
    if (!cached && !windowed) {
        m_output = colourOutput(region);
        m_outputRegion = region;
    } else if (!cached) {
        int frame = 0;
        DisplayPixels* pixels = pixelsFor(region, frame);
        // The last picture's memory is reused when nothing else holds it any more.
        m_output = pixels ? renderOutput(*pixels, frame, std::move(m_output)) : QImage();
        m_outputRegion = region;
        m_outputLevel = display.WindowLevel;
        m_outputWidth = display.WindowWidth;
    }
    return {m_output, at};
}

QImage ViewerImage::picture(int frame)
{
    if (isEmpty() || frame < 0 || frame >= frameCount())
        return {};
    if (!m_frame.isNull())
        return m_frame;
    if (!isMonochrome())
        return wholeColourFrame(frame);
    DisplayPixels* pixels = displayPixels();
    return pixels ? renderOutput(*pixels, frame, QImage()) : QImage();
}

std::optional<QRect> ViewerImage::drawInto(QImage& device, const QRect& cell, const QRegion& clip)
{
    Region region;
    QPoint at;
    if (isEmpty() || !place(cell.size(), region, at))
        return QRect();
    // Colour, a captured still's own frame among it, only render() draws.
    DisplayPixels* pixels = isMonochrome() ? displayPixels() : nullptr;
    if (!pixels)
        return std::nullopt;
    auto values = pixels->greyValues(region.frame);
    if (!values)
        return std::nullopt;
    const QSize wholeSize(width(), height());
    if (region.source.size() != wholeSize || region.output != wholeSize) {
        if (!(m_valuesRegion && *m_valuesRegion == region)) {
            pixels->scaleGreyValues(*values, region.source, region.output,
                scalingFor(region.source.size(), region.output), m_regionValues);
            m_valuesRegion = region;
        }
        values->data = m_regionValues.data();
        values->width = region.output.width();
    }
    const QPoint origin = cell.topLeft() + at;
    const QRect drawn = QRect(origin, region.output) & cell;
    for (const QRect& part : clip.intersected(drawn & device.rect()))
        mapThroughWindow(*values, display, part.translated(-origin), device, part.topLeft());
    return drawn;
}
