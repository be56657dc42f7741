/*
 * Tiles a page of images from the collection in rows and columns, starting at the current index,
 * which counts from 1. cellRect is the one layout that painting, hit testing, the label transforms
 * and partial repaints all share. Painting writes grey cells straight into the backing image when
 * directTarget allows it and otherwise draws each cell's rendering. It then fills the rest black
 * and draws borders, labels and the rubber band over it. Index changes are clamped to the
 * collection and raise ImageChange only when a different image object becomes current.
 */
#include "viewer/DicomViewer.h"

#include "viewer/ops/LabelPainting.h"
#include "viewer/ops/ViewerImage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// The picture the painter draws on, when grey cells can be written into it pixel for pixel: a raster picture of
// 32-bit opaque-capable pixels, only moved from the viewer's coordinates, held by the painter alone.
QImage* directTarget(const QPainter& painter, QPoint& offset)
{
    // Direct writes need the raster engine painting into a QImage.
    QPaintEngine* const engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    auto* const image = static_cast<QImage*>(engine->paintDevice());
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    const QTransform& toDevice = painter.deviceTransform();
    // Any transform beyond a whole-pixel shift, partial opacity, a clip, another composition mode
    // or shared image data would make a raw pixel write differ from what the painter draws. In
    // those cases the slower drawImage path is used.
    if (toDevice.type() > QTransform::TxTranslate || toDevice.dx() != std::floor(toDevice.dx())
        || toDevice.dy() != std::floor(toDevice.dy()) || painter.opacity() < 1 || painter.hasClipping()
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || !image->isDetached())
        return nullptr;
    // A viewer placed at (10, 20) in its window's backing image gives an offset of (10, 20).
    offset = QPoint(int(toDevice.dx()), int(toDevice.dy()));
    return image;
}

}

DicomViewer::DicomViewer(ViewerImages& images, QWidget* parent) : QWidget(parent), m_images(images)
{
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel is painted, black where no image lies, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_images, &ViewerImages::changed, this, &DicomViewer::imagesChanged);
    // Images captured while no viewer was loaded are there from the start.
    imagesChanged();
}

void DicomViewer::setTiling(int rows, int columns)
{
    // setTiling(0, 12) becomes 1 row by 10 columns.
    rows = std::clamp(rows, 1, kMaxTiles);
    columns = std::clamp(columns, 1, kMaxTiles);
    if (rows == m_rows && columns == m_columns)
        return;
    m_rows = rows;
    m_columns = columns;
    update();
    emit LayoutChange();
}

void DicomViewer::setCurrentIndex(int index)
{
    // With 5 images, 9 becomes 5 and 0 becomes 1. An empty collection always gives 0.
    index = m_images.Count() == 0 ? 0 : std::clamp(index, 1, m_images.Count());
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    update();
    emit LayoutChange();
    noteCurrentImage();
}

void DicomViewer::pageBy(int pages)
{
    // With 2×2 tiles, 10 images and current 5, one page forward gives 9. From 9 the next start
    // would be 13, which is past 10, so nothing moves. Backward from 3 gives -1, which is held at
    // 1. Zero pages does nothing.
    const int cells = m_rows * m_columns;
    const int next = m_currentIndex + pages * cells;
    if (pages > 0 && next <= m_images.Count())
        setCurrentIndex(next);
    else if (pages < 0)
        setCurrentIndex(std::max(1, next));
}

void DicomViewer::imagesChanged()
{
    const int count = m_images.Count();
    // A collection that shrinks from 8 images to 3 moves a current 8 back to 3.
    m_currentIndex = count == 0 ? 0 : std::clamp(m_currentIndex, 1, count);
    update();
    emit LayoutChange();
    noteCurrentImage();
}

void DicomViewer::noteCurrentImage()
{
    const auto current = CurrentImage();
    // The weak pointer does not keep the old image alive. Once that image is gone, lock gives
    // null, so a new image still counts as a change.
    if (current == m_currentImage.lock())
        return;
    m_currentImage = current;
    emit ImageChange();
}

QRect DicomViewer::cellRect(int cell) const
{
    // Width 302, 3 columns and gap 2 give cells (302 - 4) / 3 = 99 wide at x 0, 101 and 202.
    // Leftover pixels stay background. The max keeps cells at least 1 pixel on a tiny widget.
    const int w = std::max(1, (width() - (m_columns - 1) * kCellGap) / m_columns);
    const int h = std::max(1, (height() - (m_rows - 1) * kCellGap) / m_rows);
    const int row = cell / m_columns, column = cell % m_columns;
    return QRect(column * (w + kCellGap), row * (h + kCellGap), w, h);
}

int DicomViewer::ImageIndex(int x, int y) const
{
    // With an empty collection, cells still number from 1.
    const int first = std::max(1, m_currentIndex);
    for (int cell = 0; cell < m_rows * m_columns; ++cell) {
        if (cellRect(cell).contains(x, y))
            return first + cell;
    }
    return 0;
}

QTransform DicomViewer::imageToViewer(int index) const
{
    const auto image = m_images.Item(index);
    const int cell = index - std::max(1, m_currentIndex);
    if (!image || cell < 0 || cell >= m_rows * m_columns)
        return QTransform(0, 0, 0, 0, 0, 0);
    const QRect rect = cellRect(cell);
    const ImagePlacement placed = image->placement(rect.size());
    if (!placed.isValid())
        return QTransform(0, 0, 0, 0, 0, 0);
    const QPointF origin = rect.topLeft() + placed.origin;
    // An image point maps to cell top-left + placement origin + point × scale.
    return QTransform(placed.scale, 0, 0, placed.scale, origin.x(), origin.y());
}

QTransform DicomViewer::markerToViewer(int index) const
{
    const int cell = index - std::max(1, m_currentIndex);
    if (cell < 0 || cell >= m_rows * m_columns)
        return QTransform(0, 0, 0, 0, 0, 0);
    const QRect rect = cellRect(cell);
    // In a cell 200 pixels wide at x 101, a marker at 500 lands at 101 + 100 = 201.
    return QTransform(rect.width() / 1000.0, 0, 0, rect.height() / 1000.0, rect.x(), rect.y());
}

QRegion DicomViewer::windowedArea() const
{
    QRegion area;
    const int first = std::max(1, m_currentIndex);
    for (int cell = 0; cell < m_rows * m_columns; ++cell) {
        const auto image = m_images.Item(first + cell);
        // The first missing image ends the page; the cells after it are empty.
        if (!image)
            break;
        // A colour picture does not change with the window.
        if (!image->isMonochrome())
            continue;
        const QRect rect = cellRect(cell);
        ViewerImage::Region region;
        QPoint at;
        // Only the part of the grey picture inside its cell is added.
        if (image->place(rect.size(), region, at))
            area += QRect(rect.topLeft() + at, region.output) & rect;
    }
    return area;
}

void DicomViewer::RefreshImage(const ViewerImage& image)
{
    const int cell = m_images.indexOf(&image) - std::max(1, m_currentIndex);
    // An image off the page gives a cell outside the page's range, and nothing is repainted.
    if (cell >= 0 && cell < m_rows * m_columns)
        update(cellRect(cell));
}

void DicomViewer::DrawLabel(const ImageLabel& label)
{
    // While a band is shown, any call removes it, whatever label is passed.
    if (m_rubberBand)
        m_rubberBand.reset();
    else
        m_rubberBand = label;
    update();
}

void DicomViewer::paintLabels(QPainter& painter, int cell, ViewerImage& image)
{
    if (image.display.Labels.empty())
        return;
    const int index = std::max(1, m_currentIndex) + cell;
    const QTransform onImage = imageToViewer(index);
    const QTransform onCell = markerToViewer(index);
    painter.save();
    // The clip keeps labels from spilling into neighbouring cells.
    painter.setClipRect(cellRect(cell));
    for (const ImageLabel& label : image.display.Labels) {
        const QTransform& toScreen = label.LabelType == kMarkerLabel ? onCell : onImage;
        if (toScreen.isInvertible())
            paintLabel(painter, label, toScreen);
    }
    painter.restore();
}

void DicomViewer::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    QPoint deviceOffset;
    // Null means every cell takes the render-and-draw path below.
    QImage* const device = directTarget(painter, deviceOffset);
    // Only what no image covers is cleared, so each pixel is written once.
    QRegion background = event->region();
    const int first = std::max(1, m_currentIndex);
    for (int cell = 0; cell < m_rows * m_columns; ++cell) {
        const auto image = m_images.Item(first + cell);
        if (!image)
            break;
        const QRect rect = cellRect(cell);
        if (!event->region().intersects(rect))
            continue;
        if (device) {
            const QRect cellOnDevice = rect.translated(deviceOffset);
            // drawInto answers in device coordinates, so its region is shifted back before being
            // taken from the background. An empty answer falls through to rendering.
            if (const auto drawn = image->drawInto(*device, cellOnDevice, event->region().translated(deviceOffset))) {
                background -= drawn->translated(-deviceOffset);
                continue;
            }
        }
        const ImageRendering shown = image->render(rect.size());
        if (shown.image.isNull())
            continue;
        // Example: cell (101, 0, 99×99), offset (10, 5), image 120×90. Drawn is (111, 5, 89×90),
        // taken from the image's source rectangle (0, 0, 89×90).
        const QRect drawn = QRect(rect.topLeft() + shown.at, shown.image.size()) & rect;
        painter.drawImage(drawn.topLeft(), shown.image, drawn.translated(-rect.topLeft() - shown.at));
        background -= drawn;
    }
    // Filled before borders and labels so that they draw over it.
    for (const QRect& r : background)
        painter.fillRect(r, Qt::black);
    for (int cell = 0; cell < m_rows * m_columns; ++cell) {
        const auto image = m_images.Item(first + cell);
        if (!image)
            break;
        if (image->display.BorderWidth > 0) {
            // Insetting by half the pen width keeps the whole stroke inside the cell. A width of 4
            // insets by 2.
            const double half = image->display.BorderWidth / 2.0;
            painter.setPen(QPen(
                image->display.BorderColour, image->display.BorderWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(cellRect(cell)).adjusted(half, half, -half, -half));
        }
        paintLabels(painter, cell, *image);
    }
    if (m_rubberBand)
        paintLabel(painter, *m_rubberBand, QTransform());
}

void DicomViewer::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit MouseDown(event->buttons(), event->modifiers(), at.x(), at.y());
}

void DicomViewer::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit MouseMove(event->buttons(), event->modifiers(), at.x(), at.y());
}

void DicomViewer::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // buttons() no longer holds the released button, so it is added back for handlers to see which
    // was released.
    emit MouseUp(event->buttons() | event->button(), event->modifiers(), at.x(), at.y());
}

void DicomViewer::mouseDoubleClickEvent(QMouseEvent*)
{
    emit DblClick();
}

void DicomViewer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_PageDown)
        pageBy(1);
    else if (event->key() == Qt::Key_PageUp)
        pageBy(-1);
    else
        QWidget::keyPressEvent(event);
}

void DicomViewer::wheelEvent(QWheelEvent* event)
{
    // One page for each notch of the wheel, whatever the wheel's resolution.
    m_wheelTurn += event->angleDelta().y();
    // Truncation keeps fine-resolution turns. Three steps of 40 make 120, one notch, with 0 left
    // over; -150 gives -1 notch and keeps -30. Turning the wheel away from the user (positive)
    // pages back.
    const int notches = m_wheelTurn / QWheelEvent::DefaultDeltasPerStep;
    m_wheelTurn -= notches * QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0)
        pageBy(-notches);
    // Accepted, so the turn does not also scroll a parent.
    event->accept();
}
