#include "viewer/ops/ViewerImage.h"

#include "platform/DicomCodecs.h"
#include "platform/DicomImage.h"

#include <algorithm>
#include <cmath>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmimgle/dipixel.h>
#include <limits>

namespace {

QRgb greyPixel(uint level)
{
    return 0xff000000u | (level * 0x010101u);
}

// Downscaling averages the source pixels; magnifying interpolates bilinearly.
int interpolationFor(const QSize& from, const QSize& to)
{
    return (to.width() > from.width() && to.height() > from.height()) ? 3 : 1;
}

}

ViewerImage::ViewerImage() : m_dicom(std::make_unique<platform::DicomImage>()) {}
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
    DcmFileFormat& file = dicom->fileFormat();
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
        current = step(current->createClippedImage(region.source.x(), region.source.y(), region.source.width(),
                                                   region.source.height()));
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
    if (mono && windowThroughTable(pixels, frame, out))
        return out;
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

bool ViewerImage::windowThroughTable(const DicomImage& pixels, unsigned long frame, QImage& out)
{
    const DiPixel* values = pixels.getInterData();
    double lowest = 0, highest = 0;
    if (!values || pixels.getOverlayCount() > 0 || !pixels.getMinMaxValues(lowest, highest))
        return false;
    const size_t perFrame = size_t(out.width()) * out.height();
    if ((frame + 1) * perFrame > values->getCount())
        return false;
    if (highest < lowest)
        return false;
    const WindowTable key{0, int(lowest), int(highest), display.WindowLevel, display.WindowWidth,
                          pixels.getPhotometricInterpretation() == EPI_Monochrome1};
    switch (values->getRepresentation()) {
    case EPR_Uint8:
        mapThroughWindow(static_cast<const Uint8*>(values->getData()) + frame * perFrame, key, out);
        return true;
    case EPR_Sint8:
        mapThroughWindow(static_cast<const Sint8*>(values->getData()) + frame * perFrame, key, out);
        return true;
    case EPR_Uint16:
        mapThroughWindow(static_cast<const Uint16*>(values->getData()) + frame * perFrame, key, out);
        return true;
    case EPR_Sint16:
        mapThroughWindow(static_cast<const Sint16*>(values->getData()) + frame * perFrame, key, out);
        return true;
    default:
        return false;
    }
}

template <class T> void ViewerImage::mapThroughWindow(const T* values, WindowTable key, QImage& out)
{
    // The table has a place for every value of the type, so no value can reach outside it; only the values
    // the image uses are filled for each window.
    constexpr int typeLowest = std::numeric_limits<T>::min();
    constexpr int typeHighest = std::numeric_limits<T>::max();
    key.base = typeLowest;
    key.lowest = std::max(key.lowest, typeLowest);
    key.highest = std::min(key.highest, typeHighest);
    const size_t size = size_t(typeHighest - typeLowest + 1);
    if (m_table.size() != size || m_tableKey.base != key.base) {
        m_table.assign(size, greyPixel(0));
        m_tableKey = {};
    }
    if (!(m_tableKey == key)) {
        fillWindowTable(key);
        m_tableKey = key;
    }
    const QRgb* table = m_table.data() - typeLowest;
    const int w = out.width();
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const T* row = values + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            line[x] = table[row[x]];
    }
}

void ViewerImage::fillWindowTable(const WindowTable& key)
{
    // The linear window: values up to the window's lower edge are black, above its upper edge white, and a ramp
    // between; only the ramp is computed value by value.
    QRgb* table = m_table.data() - key.base;
    const double c = key.level - 0.5;
    const double span = std::max(1.0, key.width) - 1;
    const QRgb black = greyPixel(key.invert ? 255 : 0), white = greyPixel(key.invert ? 0 : 255);
    const int rampStart = int(std::clamp(std::floor(c - span / 2) + 1, double(key.lowest), key.highest + 1.0));
    const int rampEnd = int(std::clamp(std::floor(c + span / 2) + 1, double(rampStart), key.highest + 1.0));
    std::fill(table + key.lowest, table + rampStart, black);
    for (int value = rampStart; value < rampEnd; ++value) {
        const double grey = ((value - c) / span + 0.5) * 255;
        const int level = int(std::clamp(grey, 0.0, 255.0) + 0.5);
        table[value] = greyPixel(uint(key.invert ? 255 - level : level));
    }
    std::fill(table + rampEnd, table + key.highest + 1, white);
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
