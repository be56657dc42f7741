#pragma once

#include "viewer/ops/ImageLabel.h"
#include "viewer/ops/ViewerImages.h"

#include <QTransform>
#include <QWidget>
#include <memory>
#include <optional>

class QPainter;
class ViewerImage;

// The viewer control: draws the images of its collection tiled in rows and columns, a page at a time starting at
// the current image, and reports layout changes, image changes, presses and double clicks.
class DicomViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxTiles = 10;
    static constexpr int kCellGap = 2;

    // Shows the collection, which outlives the viewer (the program's is the study session's).
    explicit DicomViewer(ViewerImages& images, QWidget* parent = nullptr);

    ViewerImages& Images() { return m_images; }
    const ViewerImages& Images() const { return m_images; }

    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    // Counts outside 1 to kMaxTiles are taken as the nearest of them.
    void setTiling(int rows, int columns);

    // The number from 1 of the first image shown; 0 only while the collection is empty.
    int CurrentIndex() const { return m_currentIndex; }
    // Pages the viewer; a number outside the collection is taken as its nearest image.
    void setCurrentIndex(int index);
    // Shows the next or the previous page of images; the last page starts where it holds the last image.
    void pageBy(int pages);
    std::shared_ptr<ViewerImage> CurrentImage() const { return m_images.Item(m_currentIndex); }

    // The number of the image cell under a point, counted from the current image, or 0 between and outside cells.
    // A cell past the last image still has its number.
    int ImageIndex(int x, int y) const;
    // The rectangle of the cell at a position from 0 on the page, row by row.
    QRect cellRect(int cell) const;
    // From a label's coordinates on the image with this number to the viewer's; for a side marker, from its place
    // on the 0 to 1000 scale of the image's cell. Not invertible when the image is not on the page.
    QTransform imageToViewer(int index) const;
    QTransform markerToViewer(int index) const;

    // Draws the label once on the viewer's surface as a rubber band; drawing it a second time removes it.
    void DrawLabel(const ImageLabel& label);
    void Refresh() { update(); }
    // Repaints what a new window changes: the part of each cell of the page that its grey picture covers.
    void RefreshWindow() { update(windowedArea()); }
    QRegion windowedArea() const;
    // Repaints only the cell of one image, when it is on the page.
    void RefreshImage(const ViewerImage& image);

signals:
    void LayoutChange();
    void ImageChange();
    void MouseDown(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void DblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Page Up and Page Down, and the mouse wheel, page through the images.
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void imagesChanged();
    // Raises the image change when the image at the current index is another one than before.
    void noteCurrentImage();
    void paintLabels(QPainter& painter, int cell, ViewerImage& image);

    ViewerImages& m_images;
    int m_rows = 1;
    int m_columns = 1;
    int m_currentIndex = 0;
    std::weak_ptr<ViewerImage> m_currentImage;
    std::optional<ImageLabel> m_rubberBand;
    // The wheel's turn not yet paged by, in eighths of a degree.
    int m_wheelTurn = 0;
};
