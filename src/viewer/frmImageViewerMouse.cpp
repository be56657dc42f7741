// The " Mouse Function " frame of the viewer window: selecting and panning images, drawing annotations and
// measurements with a rubber band, and the side markers.
#include "viewer/frmImageViewer.h"

#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "viewer/DicomViewer.h"
#include "viewer/ops/Annotations.h"
#include "viewer/ops/ViewerImage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLocale>
#include <QToolButton>

namespace {

// One entry of the tool panel: the tool id, which serves as both the button id and the Mouse
// index, plus the tooltip and the character shown on the button face.
struct ToolButton {
    int tool;
    const char* tip;
    const char* face;
};

// Two rows of five, in the panel's order.
constexpr ToolButton kTools[] = {
    {kSelectTool, "Select", "↖"},
    {kHandTool, "Hand", "✥"},
    {kMeasureTool, "Measure", "⟷"},
    {kTextTool, "Text", "A"},
    {kArrowTool, "Arrow", "➚"},
    {kLineTool, "Line", "╱"},
    {kDrawTool, "Draw", "✎"},
    {kRectangleTool, "Rectangle", "▭"},
    {kEllipseTool, "Elipse", "◯"},
    {kPolygonTool, "Polygon", "⬠"},
};

// Label coordinates are read back as 16-bit whole numbers.
int whole16(double value)
{
    // Clamping first keeps the cast in range. For example, 40000.6 becomes 32767, and -3.5 rounds
    // away from zero to -4.
    return qint16(std::lround(std::clamp(value, -32768.0, 32767.0)));
}

}

QWidget* frmImageViewer::buildMouseFrame()
{
    fraMouse = named(new QGroupBox(QStringLiteral(" Mouse Function "), fraTools), "fraMouse");
    auto* grid = new QGridLayout(fraMouse);
    auto* group = new QButtonGroup(fraMouse);
    // Ten entries fill two rows of five: entry 7 lands in row 1, column 2. A QButtonGroup is
    // exclusive by default, so only one tool stays checked.
    for (int i = 0; i < int(std::size(kTools)); ++i) {
        const ToolButton& t = kTools[i];
        auto* button = named(new QToolButton(fraMouse), QStringLiteral("Mouse%1").arg(t.tool));
        button->setText(QString::fromUtf8(t.face));
        button->setToolTip(QString::fromLatin1(t.tip));
        button->setCheckable(true);
        button->setFixedSize(23, 23);
        group->addButton(button, t.tool);
        grid->addWidget(button, i / 5, i % 5);
        // Mouse is indexed by tool id, not by position, so it must be large enough for the largest
        // tool constant.
        Mouse[size_t(t.tool)] = button;
    }
    Mouse[kSelectTool]->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, &frmImageViewer::Mouse_Click);
    return fraMouse;
}

void frmImageViewer::Mouse_Click(int tool)
{
    mMouseMode = tool;
    // The code also calls this after a label is attached, so the checked button always follows
    // mMouseMode.
    Mouse[size_t(tool)]->setChecked(true);
    Viewer->setFocus();
}

void frmImageViewer::LabelDraw(DicomViewer* v, const ImageLabel& l)
{
    v->DrawLabel(rubberBandOf(l));
}

void frmImageViewer::Viewer_MouseDown(Qt::KeyboardModifiers shift, int x, int y)
{
    const ViewerImages& images = Viewer->Images();
    if (mMouseMode == kSelectTool) {
        mClickedIndex = Viewer->ImageIndex(x, y);
        const auto clicked = images.Item(mClickedIndex);
        if (!clicked)
            return;
        // mSelectedImage is weak, so an image already removed is simply skipped when its border is
        // cleared.
        if (const auto before = mSelectedImage.lock())
            before->display.BorderWidth = 0;
        mSelectedImage = clicked;
        clicked->display.BorderWidth = 2;
        clicked->display.BorderColour = Qt::red;
        Viewer->Refresh();
        if (shift == Qt::ShiftModifier && !StretchToFit->isChecked()) {
            mPanImage = clicked;
            // The start is stored as scroll plus the press point, so MouseMove's start minus x
            // moves the image with the pointer. For example, dragging 10 to the right lowers
            // ScrollX by 10.
            mStartX = clicked->display.ScrollX + x;
            mStartY = clicked->display.ScrollY + y;
        } else {
            // A later Shift drag must not move an image chosen by an earlier pan.
            mPanImage.reset();
        }
    } else if (mMouseMode == kHandTool) {
        mPanImage.reset();
        if (images.Count() == 0)
            return;
        const auto selected = GetSelectedImage();
        mPanImage = selected;
        mStartX = selected->display.ScrollX + x;
        mStartY = selected->display.ScrollY + y;
    } else if (labelTypeForTool(mMouseMode) >= 0) {
        mLabel = newToolLabel(mMouseMode, x, y);
        mDrawing = true;
        LabelDraw(Viewer, mLabel);
    }
}

void frmImageViewer::Viewer_MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y)
{
    if (buttons == Qt::NoButton)
        return;
    // These are the same conditions under which MouseDown set mPanImage.
    const bool panning = mMouseMode == kHandTool
        || (mMouseMode == kSelectTool && shift == Qt::ShiftModifier && !StretchToFit->isChecked());
    if (panning) {
        if (const auto image = mPanImage.lock()) {
            image->display.ScrollX = mStartX - x;
            image->display.ScrollY = mStartY - y;
            Viewer->RefreshImage(*image);
        }
    } else if (labelTypeForTool(mMouseMode) >= 0 && mDrawing) {
        // The band is drawn once with its old shape and once with its new one, so each drawing of
        // a shape gets a second one.
        LabelDraw(Viewer, mLabel);
        // Width and Height are signed from the start corner. Starting at (100, 50) and moving to
        // (60, 80) gives Width -40 and Height 30.
        mLabel.Width = x - whole16(mLabel.Left);
        mLabel.Height = y - whole16(mLabel.Top);
        mLabel.AddPoint(x, y);
        LabelDraw(Viewer, mLabel);
    }
}

void frmImageViewer::Viewer_MouseUp(int x, int y)
{
    if (labelTypeForTool(mMouseMode) < 0 || !mDrawing)
        return;
    mDrawing = false;
    // This draw pairs with the last one made in MouseMove.
    LabelDraw(Viewer, mLabel);
    // On failure the band is dropped from the screen, but mLabel and the current tool are kept.
    if (!attachLabel(x, y)) {
        m_app.prompter.message(QStringLiteral("Event not valid!"), platform::Prompter::Icon::Critical,
            platform::Prompter::Buttons::Ok, QString());
        return;
    }
    mLabel = {};
    Viewer->Refresh();
    Mouse_Click(kSelectTool);
}

bool frmImageViewer::attachLabel(int x, int y)
{
    // The label belongs to the image whose cell holds its top left corner, in that image's own pixels, so it stays
    // on the image and scales with it whatever the tiling, zoom or pan.
    const int index = Viewer->ImageIndex(whole16(mLabel.Left), whole16(mLabel.Top));
    const auto image = Viewer->Images().Item(index);
    if (!image)
        return false;
    bool invertible = false;
    // imageToViewer maps image pixels to viewer coordinates, and its inverse takes the band back
    // into the image. A singular transform cannot be inverted, so the label is refused.
    const QTransform toImage = Viewer->imageToViewer(index).inverted(&invertible);
    if (!invertible)
        return false;
    ImageLabel label = mLabel;
    const QRectF rect = toImage.mapRect(mLabel.rect());
    const QPointF corner = toImage.map(QPointF(mLabel.Left, mLabel.Top));
    label.Left = corner.x();
    label.Top = corner.y();
    // mapRect always returns a positive size, so the drawn sign is put back. A band dragged to the
    // left keeps a negative Width.
    label.Width = mLabel.Width < 0 ? -rect.width() : rect.width();
    label.Height = mLabel.Height < 0 ? -rect.height() : rect.height();
    label.Points = toImage.map(mLabel.Points);
    label.ScaleWithImage = true;
    if (mMouseMode == kTextTool) {
        const auto answer = m_app.prompter.input(QStringLiteral("Enter label text"));
        // A cancelled prompt leaves just the two spaces as the text.
        label.Text = QLatin1Char(' ') + answer.value_or(QString()) + QLatin1Char(' ');
    }
    image->display.Labels.push_back(label);
    // Only the Measure tool adds a length, and only for line or polyline labels. The length is
    // taken from the image-pixel points, and its label sits at the release point, also mapped into
    // the image.
    if (mMouseMode == kMeasureTool && (label.LabelType == kLineLabel || label.LabelType == kPolyLineLabel)) {
        const Measurement length = measure(label, image->dicom());
        const QPointF at = toImage.map(QPointF(x, y));
        image->display.Labels.push_back(measurementLabel(
            at.x(), at.y(), measurementText(length.length, length.units, QLocale().decimalPoint().at(0))));
    }
    return true;
}

void frmImageViewer::DrawSideMarkers()
{
    for (const auto& image : Viewer->Images())
        replaceSideMarkers(image->display.Labels, AnatomicMarkers->isChecked());
    Viewer->Refresh();
}
