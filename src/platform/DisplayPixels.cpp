/*
 * Turns a decoded image into display pixels through the imaging toolkit's DicomImage object, which
 * each DisplayPixels owns through its Toolkit holder. build() decodes once; greyValues() and
 * scaleGreyValues() hand out a frame's raw modality values and scale them in the toolkit's own
 * way; region() derives smaller toolkit images, one step at a time; picture() renders 8-bit output
 * under a window into a QImage. startingWindow() and picture() set the window on the shared
 * toolkit object, so what getOutputData() renders depends on the last window set.
 */
#include "platform/DisplayPixels.h"

#include "platform/DicomCodecs.h"
#include "platform/DicomImage.h"
#include "platform/DicomToolkit.h"

#include <algorithm>
#include <cmath>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmimgle/dimopx.h>
#include <dcmtk/dcmimgle/dipixel.h>
#include <dcmtk/dcmimgle/discalet.h>

namespace platform {

namespace {

int toolkitInterpolation(Scaling scaling)
{
    // Bilinear maps to the toolkit's interpolation method 3; every other value maps to 1.
    return scaling == Scaling::Bilinear ? 3 : 1;
}

template <class T>
void scaledValues(const GreyValues& whole, const QSize& wholeSize, const QRect& source, const QSize& output,
    int interpolate, int bits, std::vector<uchar>& buffer)
{
    const T* from = static_cast<const T*>(whole.data);
    std::vector<T> part;
    // Example: a 100x50 part at (10, 20) of a 512-wide frame copies row y from offset (20 + y) *
    // 512 + 10 into row y of part.
    if (source.size() != wholeSize) {
        // The toolkit's averaging scales whole pictures only: the part is cut out first, as the toolkit would.
        part.resize(size_t(source.width()) * source.height());
        for (int y = 0; y < source.height(); ++y) {
            const T* row = from + size_t(source.y() + y) * whole.width + source.x();
            std::copy(row, row + source.width(), part.begin() + ptrdiff_t(y) * source.width());
        }
        from = part.data();
    }
    // buffer holds output width times height values of T, so its byte size doubles for the 16-bit
    // types.
    buffer.resize(size_t(output.width()) * output.height() * sizeof(T));
    T* to = reinterpret_cast<T*>(buffer.data());
    if (output == source.size()) {
        std::copy(from, from + size_t(output.width()) * output.height(), to);
    } else {
        // The sizes are cast to Uint16, so each must be at most 65535; one plane is scaled, and
        // bits tells the toolkit the values' depth.
        DiScaleTemplate<T> scale(1, Uint16(source.width()), Uint16(source.height()), Uint16(output.width()),
            Uint16(output.height()), 1, bits);
        scale.scaleData(&from, &to, interpolate);
    }
}

// The colour model the toolkit reads from a Photometric Interpretation: its table's names without spaces and
// underscores, in any letter case.
EP_Interpretation colourModel(const QString& photometric)
{
    // Example: "ybr_full_422" becomes "YBRFULL422" before it is compared with each name of the
    // toolkit's table, which ends at a null name.
    QString name = photometric.toUpper();
    name.remove(QLatin1Char(' ')).remove(QLatin1Char('_'));
    for (const SP_Interpretation* known = PhotometricInterpretationNames; known->Name; ++known)
        if (name == QLatin1String(known->Name))
            return known->Type;
    return EPI_Unknown;
}

QRgb greyPixel(uint level)
{
    // The level is copied into red, green and blue with alpha opaque: 0x80 gives 0xff808080. The
    // level must be at most 255.
    return 0xff000000u | (level * 0x010101u);
}

}

struct DisplayPixels::Toolkit {
    std::unique_ptr<::DicomImage> image;
};

DisplayPixels::DisplayPixels(std::unique_ptr<Toolkit> toolkit) : m_toolkit(std::move(toolkit))
{
}

DisplayPixels::~DisplayPixels() = default;

std::unique_ptr<DisplayPixels> DisplayPixels::build(DicomImage& image, QString* error)
{
    // The codecs are registered before the toolkit image is made, so that compressed pixel data
    // can be decoded; the image reads the dataset in the transfer syntax it was loaded with.
    registerDicomCodecs();
    DcmFileFormat& file = toolkitFile(image);
    auto pixels = std::make_unique<::DicomImage>(&file, file.getDataset()->getOriginalXfer());
    if (pixels->getStatus() != EIS_Normal) {
        if (error)
            *error = QStringLiteral("no displayable image (%1)")
                         .arg(QString::fromLatin1(::DicomImage::getString(pixels->getStatus())));
        return nullptr;
    }
    return std::unique_ptr<DisplayPixels>(new DisplayPixels(std::make_unique<Toolkit>(Toolkit {std::move(pixels)})));
}

std::optional<PixelShape> DisplayPixels::shapeOf(const DicomImage& image, QString* error)
{
    // Each refusal sets error, when one is given, and gives no shape.
    auto refuse = [error](const QString& reason) {
        if (error)
            *error = QStringLiteral("no displayable image (%1)").arg(reason);
        return std::nullopt;
    };
    if (image.width() <= 0 || image.height() <= 0 || image.frameCount() <= 0)
        return refuse(QStringLiteral("no pixel data"));
    const QString photometric = image.item(0x0028, 0x0004).text();
    const EP_Interpretation model = colourModel(photometric);
    if (model == EPI_Unknown)
        return refuse(QStringLiteral("Photometric Interpretation \"%1\"").arg(photometric));
    // Only the two monochrome models count as grey; every other known model is colour.
    return PixelShape {image.width(), image.height(), image.frameCount(),
        model == EPI_Monochrome1 || model == EPI_Monochrome2};
}

int DisplayPixels::width() const
{
    return int(m_toolkit->image->getWidth());
}

int DisplayPixels::height() const
{
    return int(m_toolkit->image->getHeight());
}

int DisplayPixels::frameCount() const
{
    return int(m_toolkit->image->getFrameCount());
}

bool DisplayPixels::isMonochrome() const
{
    return m_toolkit->image->isMonochrome();
}

DisplayWindow DisplayPixels::startingWindow()
{
    // For colour, level 128 with width 256 spans 0 to 255 and leaves the 8-bit values unchanged.
    if (!m_toolkit->image->isMonochrome())
        return {128, 256};
    // The first stored window is chosen when there is one, else the toolkit computes one over the
    // values; either way the window is read back from the toolkit.
    if (m_toolkit->image->getWindowCount() > 0)
        m_toolkit->image->setWindow(0);
    else
        m_toolkit->image->setMinMaxWindow(0);
    DisplayWindow window;
    m_toolkit->image->getWindow(window.level, window.width);
    return window;
}

std::optional<GreyValues> DisplayPixels::greyValues(int frame) const
{
    const DiPixel* values = m_toolkit->image->getInterData();
    // Overlays are refused because the raw values would not show them.
    if (!values || !m_toolkit->image->isMonochrome() || m_toolkit->image->getOverlayCount() > 0 || frame < 0)
        return std::nullopt;
    const size_t perFrame = size_t(m_toolkit->image->getWidth()) * m_toolkit->image->getHeight();
    // Example: a 512x512 image of 3 frames holds 786432 values; frame 2 needs 3 * 262144 = 786432
    // and is given, frame 3 is refused.
    if ((size_t(frame) + 1) * perFrame > values->getCount())
        return std::nullopt;
    GreyType type;
    switch (values->getRepresentation()) {
    case EPR_Uint8:
        type = GreyType::Uint8;
        break;
    case EPR_Sint8:
        type = GreyType::Sint8;
        break;
    case EPR_Uint16:
        type = GreyType::Uint16;
        break;
    case EPR_Sint16:
        type = GreyType::Sint16;
        break;
    default:
        return std::nullopt;
    }
    const size_t bytes = type == GreyType::Uint8 || type == GreyType::Sint8 ? 1 : 2;
    // The cast holds because only a monochrome image reaches this line.
    const auto* grey = static_cast<const DiMonoPixel*>(values);
    // The frame's first value lies frame * perFrame values in, at one or two bytes each. The
    // toolkit's absolute minimum and maximum are rounded outward, so the range covers every value.
    return GreyValues {static_cast<const uchar*>(values->getData()) + size_t(frame) * perFrame * bytes, type,
        int(m_toolkit->image->getWidth()), m_toolkit->image->getPhotometricInterpretation() == EPI_Monochrome1,
        int(std::floor(grey->getAbsMinimum())), int(std::ceil(grey->getAbsMaximum()))};
}

void DisplayPixels::scaleGreyValues(const GreyValues& frame, const QRect& source, const QSize& output,
    Scaling scaling, std::vector<uchar>& buffer) const
{
    const QSize wholeSize(width(), height());
    const int interpolate = toolkitInterpolation(scaling);
    // The depth comes from the whole image's intermediate data, which must be monochrome, as
    // greyValues() ensures for frame.
    const int bits = int(static_cast<const DiMonoPixel*>(m_toolkit->image->getInterData())->getBits());
    switch (frame.type) {
    case GreyType::Uint8:
        return scaledValues<Uint8>(frame, wholeSize, source, output, interpolate, bits, buffer);
    case GreyType::Sint8:
        return scaledValues<Sint8>(frame, wholeSize, source, output, interpolate, bits, buffer);
    case GreyType::Uint16:
        return scaledValues<Uint16>(frame, wholeSize, source, output, interpolate, bits, buffer);
    case GreyType::Sint16:
        return scaledValues<Sint16>(frame, wholeSize, source, output, interpolate, bits, buffer);
    }
}

std::unique_ptr<DisplayPixels> DisplayPixels::region(
    int frame, const QRect& source, const QSize& output, Scaling scaling) const
{
    // One frame, then the visible part, then the drawn size: each step works on the smallest copy so far.
    std::unique_ptr<::DicomImage> copy;
    // Each new image is made from current before step frees the previous copy, which is the object
    // current points to; the order must stay so.
    auto step = [&copy](::DicomImage* next) {
        copy.reset(next);
        return copy.get();
    };
    const ::DicomImage* current = m_toolkit->image.get();
    // Any step that fails leaves current null, so the later steps are skipped and the result is
    // null.
    if (frameCount() > 1)
        current = step(current->createDicomImage(ulong(frame), 1));
    if (current && source != QRect(0, 0, width(), height()))
        current = step(current->createClippedImage(source.x(), source.y(), source.width(), source.height()));
    if (current && output != source.size())
        current = step(current->createScaledImage(
            ulong(output.width()), ulong(output.height()), toolkitInterpolation(scaling)));
    if (!current)
        return nullptr;
    // Nothing to change: the copy is still the toolkit's own.
    if (!copy)
        copy.reset(m_toolkit->image->createDicomImage(ulong(frame), 1));
    return copy ? std::unique_ptr<DisplayPixels>(new DisplayPixels(std::make_unique<Toolkit>(Toolkit {std::move(copy)})))
                : nullptr;
}

QImage DisplayPixels::picture(int frame, const DisplayWindow& window, QImage out)
{
    const int w = width(), h = height();
    const bool mono = m_toolkit->image->isMonochrome();
    // The width is kept at least 1, so a zero or negative width never reaches the toolkit.
    if (mono)
        m_toolkit->image->setWindow(window.level, std::max(1.0, window.width));
    // Grey output is one byte per pixel; colour is three interleaved bytes per pixel, red first,
    // as the loops read them.
    const auto* data = static_cast<const uchar*>(m_toolkit->image->getOutputData(8, ulong(frame)));
    if (!data)
        return {};
    if (out.size() != QSize(w, h) || out.format() != QImage::Format_RGB32)
        out = QImage(w, h, QImage::Format_RGB32);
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

}
