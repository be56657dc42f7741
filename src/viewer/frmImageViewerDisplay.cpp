// The " Display Settings " frame of the viewer window: window level and width, zoom, stretch and enhancement, and
// the two refreshes that rebuild the panel when the viewer reports a change.
#include "viewer/frmImageViewer.h"

#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "viewer/DicomViewer.h"
#include "viewer/ops/Annotations.h"
#include "viewer/ops/DisplaySettings.h"
#include "viewer/ops/ViewerImage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace {

// A value the program sets is no user's move: it applies nothing.
void setQuietly(QSlider* slider, int value)
{
    const QSignalBlocker quiet(slider);
    slider->setValue(value);
}

// setRange clamps the current value into the new range and emits valueChanged when the value
// moves; blocking the signal stops that clamp from being written to the images.
void setRangeQuietly(QSlider* slider, int minimum, int maximum)
{
    const QSignalBlocker quiet(slider);
    slider->setRange(minimum, maximum);
}

// The range is set before the value, so a start value such as 256 is not clamped by the slider's
// default 0 to 99 range. The handlers are connected later, so these first values apply nothing.
QSlider* displaySlider(QWidget* parent, const QString& name, int minimum, int maximum, int value)
{
    auto* slider = named(new QSlider(Qt::Vertical, parent), name);
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    slider->setMinimumHeight(120);
    return slider;
}

QLineEdit* numberBox(QWidget* parent, const QString& name, const QString& text)
{
    auto* box = named(new QLineEdit(text, parent), name);
    box->setFixedWidth(44);
    return box;
}

}

QWidget* frmImageViewer::buildDisplayFrame()
{
    fraDisplay = named(new QGroupBox(QStringLiteral(" Display Settings "), fraTools), "fraDisplay");
    LevelLabel = named(new QLabel(QStringLiteral("L"), fraDisplay), "LevelLabel");
    WLLabel = named(new QLabel(QStringLiteral("W&&L"), fraDisplay), "WLLabel");
    WidthLabel = named(new QLabel(QStringLiteral("W"), fraDisplay), "WidthLabel");
    ZoomLabel = named(new QLabel(QStringLiteral("Z"), fraDisplay), "ZoomLabel");
    LevelSlider = displaySlider(fraDisplay, QStringLiteral("LevelSlider"), 2, 1000, 20);
    WLSlider = displaySlider(fraDisplay, QStringLiteral("WLSlider"), 2, 500, 20);
    WidthSlider = displaySlider(fraDisplay, QStringLiteral("WidthSlider"), 2, 1000, 256);
    ZoomSlider = displaySlider(fraDisplay, QStringLiteral("ZoomSlider"), -40, 40, 0);
    ZoomSlider->setPageStep(5);
    ZoomSlider->setSingleStep(1);
    level1 = numberBox(fraDisplay, QStringLiteral("level1"), QStringLiteral("20"));
    width1 = numberBox(fraDisplay, QStringLiteral("width1"), QStringLiteral("256"));
    Zoom = numberBox(fraDisplay, QStringLiteral("Zoom"), QStringLiteral("1.0"));
    // mZoomShown keeps the last zoom text shown or accepted, so a refused entry in Zoom can be put
    // back.
    mZoomShown = Zoom->text();
    optAllChange = named(new QCheckBox(QStringLiteral("All Change"), fraDisplay), "optAllChange");
    // All Change starts checked, so level, width and stretch changes go to every image by default.
    optAllChange->setChecked(true);
    mnuDisplayEnhance = named(new QCheckBox(QStringLiteral("Display Enhance"), fraDisplay), "mnuDisplayEnhance");
    StretchToFit = named(new QCheckBox(QStringLiteral("Stretch to fit"), fraDisplay), "StretchToFit");
    AnatomicMarkers = named(new QCheckBox(QStringLiteral("Side Markers"), fraDisplay), "AnatomicMarkers");
    AnatomicMarkers->setChecked(true);
    // The box stays hidden but checked, and DrawSideMarkers reads it, so side markers are on by
    // default.
    AnatomicMarkers->hide();
    btnChngAll = named(new QPushButton(QStringLiteral("Change"), fraDisplay), "btnChngAll");
    btnDefaultAll = named(new QPushButton(QStringLiteral("Default"), fraDisplay), "btnDefaultAll");
    // These stay hidden until Viewer_LayoutChange decides which ones fit the selected image.
    for (QWidget* hidden : std::initializer_list<QWidget*> {LevelSlider, WLSlider, WidthSlider, ZoomSlider, LevelLabel,
             WLLabel, WidthLabel, ZoomLabel, level1, width1, Zoom, StretchToFit})
        hidden->hide();

    // The sliders side by side in the order L, W&L, W, Z, the boxes under them; the switches below.
    auto* grid = new QGridLayout(fraDisplay);
    grid->setHorizontalSpacing(2);
    QWidget* const labels[] = {LevelLabel, WLLabel, WidthLabel, ZoomLabel};
    QWidget* const sliders[] = {LevelSlider, WLSlider, WidthSlider, ZoomSlider};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(labels[i], 0, i, Qt::AlignHCenter);
        grid->addWidget(sliders[i], 1, i, Qt::AlignHCenter);
    }
    // level1 spans the first two columns, under both the L and the W&L sliders.
    grid->addWidget(level1, 2, 0, 1, 2);
    grid->addWidget(width1, 2, 2);
    grid->addWidget(Zoom, 2, 3);
    grid->addWidget(optAllChange, 3, 0, 1, 4);
    grid->addWidget(mnuDisplayEnhance, 4, 0, 1, 4);
    grid->addWidget(StretchToFit, 5, 0, 1, 4);
    grid->addWidget(AnatomicMarkers, 6, 0, 1, 4);
    grid->addWidget(btnChngAll, 7, 0, 1, 2);
    grid->addWidget(btnDefaultAll, 7, 2, 1, 2);

    // valueChanged also fires for values the code sets itself. That is why the code sets values
    // through setQuietly and then calls a handler once by hand.
    connect(LevelSlider, &QSlider::valueChanged, this, &frmImageViewer::LevelSlider_Scroll);
    connect(WidthSlider, &QSlider::valueChanged, this, &frmImageViewer::WidthSlider_Scroll);
    connect(WLSlider, &QSlider::valueChanged, this, &frmImageViewer::WLSlider_Scroll);
    connect(ZoomSlider, &QSlider::valueChanged, this, &frmImageViewer::ZoomSlider_Scroll);
    connect(btnChngAll, &QPushButton::clicked, this, &frmImageViewer::btnChngAll_Click);
    connect(btnDefaultAll, &QPushButton::clicked, this, &frmImageViewer::btnDefaultAll_Click);
    connect(StretchToFit, &QCheckBox::toggled, this, &frmImageViewer::StretchToFit_Click);
    connect(mnuDisplayEnhance, &QCheckBox::toggled, this, &frmImageViewer::mnuDisplayEnhance_Click);
    // Events on the three boxes go through this window's eventFilter before reaching the boxes.
    for (QLineEdit* box : {level1, width1, Zoom})
        box->installEventFilter(this);
    return fraDisplay;
}

// The change is applied to the selected image first, then, with allChange, to every image in the
// viewer. The selected image gets it twice when it is among them, so each change here is a plain
// assignment that can repeat harmlessly. GetSelectedImage's result is dereferenced unchecked, so
// the viewer must hold an image. windowOnly picks RefreshWindow over a full Refresh.
template <class Change> void frmImageViewer::changeImages(bool allChange, Change change, bool windowOnly)
{
    const auto selected = GetSelectedImage();
    change(*selected);
    if (allChange)
        for (const auto& image : Viewer->Images())
            change(*image);
    if (windowOnly)
        Viewer->RefreshWindow();
    else
        Viewer->Refresh();
}

// The level goes to the images as the slider holds it, and level1 is rewritten from it. For
// example, slider 40 sets WindowLevel 40 and shows "40".
void frmImageViewer::LevelSlider_Scroll()
{
    const int level = LevelSlider->value();
    changeImages(
        optAllChange->isChecked(), [level](ViewerImage& image) { image.display.WindowLevel = level; }, true);
    level1->setText(QString::number(level));
}

void frmImageViewer::WidthSlider_Scroll()
{
    const int width = WidthSlider->value();
    changeImages(
        optAllChange->isChecked(), [width](ViewerImage& image) { image.display.WindowWidth = width; }, true);
    width1->setText(QString::number(width));
}

void frmImageViewer::WLSlider_Scroll()
{
    // A window of width 2v centred on v covers the values 0 to 2v.
    const int v = WLSlider->value();
    // Width is set before level. Each is set quietly and then applied once by hand, so no image
    // gets a value twice. For v = 100 the width becomes 200 and the level 100. The sliders clamp:
    // with the 8-bit maximum of 512, v = 300 asks for width 600 but gets 512.
    setQuietly(WidthSlider, 2 * v);
    WidthSlider_Scroll();
    setQuietly(LevelSlider, v);
    LevelSlider_Scroll();
}

// Only the selected image takes the zoom, whatever All Change says, and only that image is
// refreshed.
void frmImageViewer::ZoomSlider_Scroll()
{
    const double zoom = zoomForSlider(ZoomSlider->value());
    Zoom->setText(zoomText(zoom, 15));
    mZoomShown = Zoom->text();
    const auto image = GetSelectedImage();
    image->display.Zoom = zoom;
    Viewer->RefreshImage(*image);
}

bool frmImageViewer::numberBox_KeyDown(QLineEdit* box, int key)
{
    // Any box other than level1 and width1 is taken to be Zoom.
    QSlider* slider = box == level1 ? LevelSlider : box == width1 ? WidthSlider : ZoomSlider;
    // Returning true swallows the key. Return or Enter moves focus to the viewer, away from the
    // box. Up or Down hands focus to the matching slider. Other keys return false and reach the
    // box.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Viewer->setFocus();
        return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        slider->setFocus();
        return true;
    }
    return false;
}

void frmImageViewer::refuseBoxText(QLineEdit* box, const QString& shown, const QString& why)
{
    // The box gets back the last good text before the warning shows, so it never keeps text that
    // was not applied.
    box->setText(shown);
    m_app.prompter.message(why, platform::Prompter::Icon::Exclamation);
}

void frmImageViewer::level1_LostFocus()
{
    // On a refusal the box falls back to the slider's value, which is still what the images show.
    // An accepted number goes through the slider, so it is clamped: 5000 typed with the starting
    // range 2 to 1000 leaves the slider, the images and the box at 1000.
    const auto level = parseWindowValue(level1->text());
    if (!level) {
        refuseBoxText(
            level1, QString::number(LevelSlider->value()), QStringLiteral("The window level must be a number."));
        return;
    }
    setQuietly(LevelSlider, *level);
    LevelSlider_Scroll();
}

void frmImageViewer::width1_LostFocus()
{
    // Same path as level1_LostFocus, for the width.
    const auto width = parseWindowValue(width1->text());
    if (!width) {
        refuseBoxText(
            width1, QString::number(WidthSlider->value()), QStringLiteral("The window width must be a number."));
        return;
    }
    setQuietly(WidthSlider, *width);
    WidthSlider_Scroll();
}

void frmImageViewer::Zoom_LostFocus()
{
    const auto zoom = parseZoom(Zoom->text());
    if (!zoom) {
        refuseBoxText(Zoom, mZoomShown, QStringLiteral("The zoom must be a number above 0."));
        return;
    }
    // The typed text itself becomes the text to restore later.
    mZoomShown = Zoom->text();
    setQuietly(ZoomSlider, sliderForZoom(*zoom));
    // The image takes the zoom as typed, not the slider's rounded position.
    changeImages(false, [zoom](ViewerImage& image) { image.display.Zoom = *zoom; });
}

void frmImageViewer::btnChngAll_Click()
{
    // Level 100 and width 160 go through the usual handlers, so with All Change every image gets
    // them.
    setQuietly(LevelSlider, 100);
    LevelSlider_Scroll();
    setQuietly(WidthSlider, 160);
    WidthSlider_Scroll();
    Viewer->setFocus();
}

void frmImageViewer::btnDefaultAll_Click()
{
    // Half of each slider's maximum is used, and the minimum plays no part. With the starting
    // maximum of 1000, both values become 500. With the 8-bit maxima of 256 and 512, the level
    // becomes 128 and the width 256.
    setQuietly(LevelSlider, roundHalfEven(LevelSlider->maximum() / 2.0));
    LevelSlider_Scroll();
    setQuietly(WidthSlider, roundHalfEven(WidthSlider->maximum() / 2.0));
    WidthSlider_Scroll();
    Viewer->setFocus();
}

void frmImageViewer::StretchToFit_Click()
{
    const bool stretch = StretchToFit->isChecked();
    changeImages(optAllChange->isChecked(), [stretch](ViewerImage& image) { image.display.StretchToFit = stretch; });
    // Stretching disables the hand tool, and the layout refresh hides the zoom controls.
    // Viewer_MouseDown also skips the Shift pan while stretched.
    Viewer_LayoutChange();
    Mouse[kHandTool]->setEnabled(!stretch);
}

void frmImageViewer::Viewer_ImageAdded(ViewerImage* image)
{
    // A new image takes a checked Stretch to fit. An unchecked box leaves the image's own setting
    // alone.
    if (StretchToFit->isChecked())
        image->display.StretchToFit = true;
}

void frmImageViewer::mnuDisplayEnhance_Click()
{
    Image_Enhance(mnuDisplayEnhance->isChecked());
}

void frmImageViewer::Image_Enhance(bool blnEnhance)
{
    // Enhance on stores 0 in both flags and off stores 1. The change goes to every image, whatever
    // All Change says.
    const int f = blnEnhance ? 0 : 1;
    changeImages(true, [f](ViewerImage& image) {
        image.display.EnhanceFlagB = f;
        image.display.EnhanceFlagA = f;
    });
}

void frmImageViewer::Viewer_LayoutChange()
{
    showTiling();
    CurrentSpin->setMaximum(Viewer->Images().Count());
    // current is written only when the index text differs.
    if (const QString index = QString::number(Viewer->CurrentIndex()); current->text() != index)
        current->setText(index);

    QWidget* const windowControls[] = {
        WLSlider, WidthSlider, LevelSlider, WLLabel, WidthLabel, LevelLabel, width1, level1};
    if (Viewer->Images().Count() > 0) {
        const auto image = GetSelectedImage();
        // Images carry no attached data set here: the zoom and "Stretch to fit" are always offered.
        const bool zoomShown = !StretchToFit->isChecked();
        for (QWidget* zoom : std::initializer_list<QWidget*> {Zoom, ZoomSlider, ZoomLabel})
            zoom->setVisible(zoomShown);
        StretchToFit->show();
        // windowControlsFor reads the image's data set and chooses one of three layouts: no window
        // controls, the combined W&L slider with both boxes, or separate level and width sliders.
        const WindowControls controls = windowControlsFor(image->dicom());
        switch (controls.sliders) {
        case WindowControls::Sliders::None:
            for (QWidget* w : windowControls)
                w->hide();
            break;
        case WindowControls::Sliders::Combined:
            for (QWidget* w : windowControls)
                w->setVisible(w == WLSlider || w == WLLabel || w == width1 || w == level1);
            break;
        case WindowControls::Sliders::LevelAndWidth:
            for (QWidget* w : windowControls)
                w->setVisible(w != WLSlider && w != WLLabel);
            // The minima stay where an earlier image set them.
            if (controls.eightBit) {
                setRangeQuietly(WidthSlider, WidthSlider->minimum(), 512);
                setRangeQuietly(LevelSlider, LevelSlider->minimum(), 256);
            } else {
                // The ranges are set quietly, so a value the new range clamps is not applied to
                // the images until the slider next moves.
                setRangeQuietly(WidthSlider, -1500, 4000);
                setRangeQuietly(LevelSlider, -1000, 1000);
            }
            break;
        }
    } else {
        // With no images, the window controls are hidden, while the zoom controls keep their last
        // visibility.
        for (QWidget* w : windowControls)
            w->hide();
    }
    // Side markers are rebuilt on each layout change, and this also refreshes the viewer.
    DrawSideMarkers();
}

void frmImageViewer::Viewer_ImageChange()
{
    // A nested call returns at once while this one fills the controls. For example, setting
    // StretchToFit below fires StretchToFit_Click.
    if (mInImageChange)
        return;
    mInImageChange = true;
    const int index = Viewer->CurrentIndex();
    // An index of 0 is treated as no current image. The spin counts from the other end: with 5
    // images, index 2 shows 4 and index 5 shows 1.
    if (index > 0) {
        const auto image = GetSelectedImage();
        // The image's stored window is loaded quietly, so selecting an image never writes its
        // window to the others through All Change.
        setQuietly(WidthSlider, roundHalfEven(image->display.WindowWidth));
        width1->setText(QString::number(WidthSlider->value()));
        setQuietly(LevelSlider, roundHalfEven(image->display.WindowLevel));
        level1->setText(QString::number(LevelSlider->value()));
        Zoom->setText(zoomText(float(image->display.Zoom), 6));
        mZoomShown = Zoom->text();
        StretchToFit->setChecked(image->display.StretchToFit);
        CurrentSpin->setValue(Viewer->Images().Count() - index + 1);
    } else {
        CurrentSpin->setValue(0);
    }
    mInImageChange = false;
}
