#include "viewer/ops/ViewerImage.h"

#include "platform/DicomCodecs.h"
#include "platform/DicomImage.h"
#include "platform/DicomToolkit.h"
#include "viewer/ops/WindowTable.h"

#include <algorithm>
#include <cmath>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmimgle/dimopx.h>
#include <dcmtk/dcmimgle/dipixel.h>
#include <dcmtk/dcmimgle/discalet.h>
#include <limits>
#include <optional>

namespace {

QRgb greyPixel(uint level)
{
    return 0xff000000u | (level * 0x010101u);
}

// The toolkit's values of one frame of a grey picture, after its modality transform, when the window can be
// applied to them through a table.
struct GreyValues {
    const void* data = nullptr;
    EP_Representation type = EPR_Uint8;
    int width = 0;
    bool invert = false;
    // The values the transform can give, a small part of a 16-bit type's for 12 bits stored: a window table
    // made for these alone is quicker to fill and stays in the cache.
    int lowest = 0, highest = 0;
};

std::optional<GreyValues> greyValues(const DicomImage& pixels, unsigned long frame)
{
    // Overlays and value types wider than 16 bits are left to the toolkit's own rendering.
    const DiPixel* values = pixels.getInterData();
    if (!values || !pixels.isMonochrome() || pixels.getOverlayCount() > 0)
        return std::nullopt;
    const size_t perFrame = size_t(pixels.getWidth()) * pixels.getHeight();
    if ((frame + 1) * perFrame > values->getCount())
        return std::nullopt;
    const EP_Representation type = values->getRepresentation();
    if (type != EPR_Uint8 && type != EPR_Sint8 && type != EPR_Uint16 && type != EPR_Sint16)
        return std::nullopt;
    const size_t bytes = type == EPR_Uint8 || type == EPR_Sint8 ? 1 : 2;
    const auto* grey = static_cast<const DiMonoPixel*>(values);
    return GreyValues {static_cast<const uchar*>(values->getData()) + frame * perFrame * bytes, type,
        int(pixels.getWidth()), pixels.getPhotometricInterpretation() == EPI_Monochrome1,
        int(std::floor(grey->getAbsMinimum())), int(std::ceil(grey->getAbsMaximum()))};
}

template <class T>
void mapRows(const T* values, int stride, const QRect& source, const QRgb* table, QImage& out, QPoint to)
{
    const int width = source.width(), height = source.height();
    for (int y = 0; y < height; ++y) {
        const T* from = values + size_t(source.y() + y) * stride + source.x();
        mapThroughTable(from, width, table, reinterpret_cast<QRgb*>(out.scanLine(to.y() + y)) + to.x());
    }
}

template <class T>
void mapThroughWindow(
    const GreyValues& values, const ImageDisplay& display, const QRect& source, QImage& out, QPoint to)
{
    const QRgb* table = windowTable(std::max<int>(values.lowest, std::numeric_limits<T>::min()),
        std::min<int>(values.highest, std::numeric_limits<T>::max()), display.WindowLevel, display.WindowWidth,
        values.invert);
    mapRows(static_cast<const T*>(values.data), values.width, source, table, out, to);
}

// Maps the source rectangle of the values through the display's window into out, from the point to.
void mapThroughWindow(
    const GreyValues& values, const ImageDisplay& display, const QRect& source, QImage& out, QPoint to)
{
    switch (values.type) {
    case EPR_Uint8:
        return mapThroughWindow<Uint8>(values, display, source, out, to);
    case EPR_Sint8:
        return mapThroughWindow<Sint8>(values, display, source, out, to);
    case EPR_Uint16:
        return mapThroughWindow<Uint16>(values, display, source, out, to);
    default:
        return mapThroughWindow<Sint16>(values, display, source, out, to);
    }
}

// The part of the whole frame's values a cell shows, scaled to its drawn size by the toolkit's own scaling, into
// buffer.
template <class T>
void scaledValues(const GreyValues& whole, const QSize& wholeSize, const QRect& source, const QSize& output,
    int interpolate, int bits, std::vector<uchar>& buffer)
{
    const T* from = static_cast<const T*>(whole.data);
    std::vector<T> part;
    if (source.size() != wholeSize) {
        // The toolkit's averaging scales whole pictures only: the part is cut out first, as the toolkit would.
        part.resize(size_t(source.width()) * source.height());
        for (int y = 0; y < source.height(); ++y) {
            const T* row = from + size_t(source.y() + y) * whole.width + source.x();
            std::copy(row, row + source.width(), part.begin() + ptrdiff_t(y) * source.width());
        }
        from = part.data();
    }
    buffer.resize(size_t(output.width()) * output.height() * sizeof(T));
    T* to = reinterpret_cast<T*>(buffer.data());
    if (output == source.size()) {
        std::copy(from, from + size_t(output.width()) * output.height(), to);
    } else {
        DiScaleTemplate<T> scale(1, Uint16(source.width()), Uint16(source.height()), Uint16(output.width()),
            Uint16(output.height()), 1, bits);
        scale.scaleData(&from, &to, interpolate);
    }
}

// Downscaling averages the source pixels; magnifying interpolates bilinearly.
int interpolationFor(const QSize& from, const QSize& to)
{
    return (to.width() > from.width() && to.height() > from.height()) ? 3 : 1;
}

void scaleRegionValues(const GreyValues& whole, const QSize& wholeSize, const ViewerImage::Region& region, int bits,
    std::vector<uchar>& buffer)
{
    const int interpolate = interpolationFor(region.source.size(), region.output);
    switch (whole.type) {
    case EPR_Uint8:
        return scaledValues<Uint8>(whole, wholeSize, region.source, region.output, interpolate, bits, buffer);
    case EPR_Sint8:
        return scaledValues<Sint8>(whole, wholeSize, region.source, region.output, interpolate, bits, buffer);
    case EPR_Uint16:
        return scaledValues<Uint16>(whole, wholeSize, region.source, region.output, interpolate, bits, buffer);
    default:
        return scaledValues<Sint16>(whole, wholeSize, region.source, region.output, interpolate, bits, buffer);
    }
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
    if (const platform::DicomResult checked = dicom->checkPixels(); !checked.ok()) {
        if (error)
            *error = checked.error;
        return nullptr;
    }
    platform::registerDicomCodecs();
    DcmFileFormat& file = platform::toolkitFile(*dicom);
    auto pixels = std::make_unique<DicomImage>(&file, file.getDataset()->getOriginalXfer());
    if (pixels->getStatus() != EIS_Normal) {
        if (error)
            *error = QStringLiteral("no displayable image (%1)")
                         .arg(QString::fromLatin1(DicomImage::getString(pixels->getStatus())));
        return nullptr;
    }
    auto image = std::make_shared<ViewerImage>();
    if (pixels->isMonochrome()) {
        // The window stored with the image, else one that spans its values.
        if (pixels->getWindowCount() > 0)
            pixels->setWindow(0);
        else
            pixels->setMinMaxWindow(0);
        pixels->getWindow(image->display.WindowLevel, image->display.WindowWidth);
    } else {
        image->display.WindowLevel = 128;
        image->display.WindowWidth = 256;
    }
    image->m_dicom = std::move(dicom);
    image->m_pixels = std::move(pixels);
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
    return image;
}

int ViewerImage::width() const
{
    return m_pixels ? int(m_pixels->getWidth()) : m_frame.width();
}

int ViewerImage::height() const
{
    return m_pixels ? int(m_pixels->getHeight()) : m_frame.height();
}

int ViewerImage::frameCount() const
{
    return m_pixels ? int(m_pixels->getFrameCount()) : int(!m_frame.isNull());
}

bool ViewerImage::isMonochrome() const
{
    return m_pixels && m_pixels->isMonochrome();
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

DicomImage* ViewerImage::pixelsFor(const Region& region, unsigned long& frame)
{
    const QRect whole(0, 0, width(), height());
    if (region.source == whole && region.output == whole.size()) {
        frame = region.frame;
        return m_pixels.get();
    }
    frame = 0;
    if (m_scaled && m_scaledRegion == region)
        return m_scaled.get();

    // One frame, then the visible part, then the drawn size: each step works on the smallest copy so far.
    std::unique_ptr<DicomImage> copy;
    auto step = [&copy, this](DicomImage* next) {
        copy.reset(next);
        return copy.get();
    };
    const DicomImage* current = m_pixels.get();
    if (frameCount() > 1)
        current = step(current->createDicomImage(region.frame, 1));
    if (current && region.source != whole)
        current = step(current->createClippedImage(
            region.source.x(), region.source.y(), region.source.width(), region.source.height()));
    if (current && region.output != region.source.size())
        current = step(current->createScaledImage(ulong(region.output.width()), ulong(region.output.height()),
            interpolationFor(region.source.size(), region.output)));
    m_scaled = std::move(copy);
    m_scaledRegion = region;
    return m_scaled.get();
}

QImage ViewerImage::renderOutput(DicomImage& pixels, unsigned long frame, QImage out)
{
    const int w = int(pixels.getWidth()), h = int(pixels.getHeight());
    if (out.size() != QSize(w, h))
        out = QImage(w, h, QImage::Format_RGB32);
    const bool mono = pixels.isMonochrome();
    if (const auto values = mono ? greyValues(pixels, frame) : std::nullopt) {
        mapThroughWindow(*values, display, QRect(0, 0, w, h), out, QPoint());
        return out;
    }
    if (mono)
        pixels.setWindow(display.WindowLevel, std::max(1.0, display.WindowWidth));
    const auto* data = static_cast<const uchar*>(pixels.getOutputData(8, frame));
    if (!data)
        return {};
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (mono) {
            const uchar* grey = data + size_t(y) * w;
            for (int x = 0; x < w; ++x)
                line[x] = greyPixel(grey[x]);
        } else {
            const uchar* rgb = data + size_t(y) * w * 3;
            for (int x = 0; x < w; ++x, rgb += 3)
                line[x] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }
    return out;
}

QImage ViewerImage::colourOutput(const Region& region)
{
    // A colour picture does not change with the window: the whole frame is rendered once, and each cell size
    // is cut and scaled from it.
    if (m_whole.isNull() || m_wholeFrame != region.frame) {
        m_whole = m_frame.isNull() ? renderOutput(*m_pixels, unsigned(region.frame), QImage())
                                   : m_frame.convertToFormat(QImage::Format_RGB32);
        m_wholeFrame = region.frame;
    }
    if (m_whole.isNull())
        return {};
    const QImage part = region.source == m_whole.rect() ? m_whole : m_whole.copy(region.source);
    if (part.size() == region.output)
        return part;
    return part.scaled(region.output, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
        unsigned long frame = 0;
        DicomImage* pixels = pixelsFor(region, frame);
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
    return renderOutput(*m_pixels, unsigned(frame), QImage());
}

std::optional<QRect> ViewerImage::drawInto(QImage& device, const QRect& cell, const QRegion& clip)
{
    Region region;
    QPoint at;
    if (isEmpty() || !place(cell.size(), region, at))
        return QRect();
    // A captured still shows its own colour frame, which only render() draws.
    if (!m_pixels || !m_pixels->isMonochrome())
        return std::nullopt;
    auto values = greyValues(*m_pixels, unsigned(region.frame));
    if (!values)
        return std::nullopt;
    const QSize wholeSize(width(), height());
    if (region.source.size() != wholeSize || region.output != wholeSize) {
        if (!(m_valuesRegion && *m_valuesRegion == region)) {
            const int bits = int(static_cast<const DiMonoPixel*>(m_pixels->getInterData())->getBits());
            scaleRegionValues(*values, wholeSize, region, bits, m_regionValues);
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
