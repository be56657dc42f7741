/*
 * Drives the image viewer window through its own widgets and through mouse and focus events, then
 * checks how window and level, zoom, stretch to fit, the drawing tools, side markers and the
 * Information window respond. Each test gets a fresh fixture with the viewer shown in a 3x3 grid.
 * It writes small DICOM images from a per-kind spec and loads them through the viewer's image
 * list. Mouse events go straight to the viewer widget with sendEvent, so a press, its moves and
 * its release arrive in order without a real pointer. Results are read back from each image's
 * display state, the panel's widgets and the calls the scripted prompter recorded.
 */
#include "support/AppFixture.h"
#include "support/TestDicomFiles.h"
#include "viewer/DicomViewer.h"
#include "viewer/Information.h"
#include "viewer/frmImageViewer.h"
#include "viewer/ops/Annotations.h"
#include "viewer/ops/ViewerImage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using Icon = platform::Prompter::Icon;

namespace {

// The kinds of image the viewer meets, made in the test.
enum class Kind { Grey8, Grey16, Signed16, VoiLut, Monochrome1, Colour, Nuclear, Spaced };

// Every kind starts as a 40x30 8-bit MONOCHROME2 image filled with 100, and each case changes only
// what sets that kind apart.
TestImageSpec specOf(Kind kind)
{
    TestImageSpec spec {40, 30, "MONOCHROME2", 8};
    spec.samples.fill(100, 40 * 30);
    switch (kind) {
    case Kind::Grey8:
        break;
    case Kind::Grey16:
        spec.bitsAllocated = 16;
        spec.samples.fill(3000, 40 * 30);
        break;
    case Kind::Signed16:
        spec.bitsAllocated = 16;
        spec.isSigned = true;
        spec.samples.fill(-500, 40 * 30);
        break;
    case Kind::VoiLut:
        spec.voiLut = true;
        break;
    case Kind::Monochrome1:
        spec.photometric = "MONOCHROME1";
        break;
    case Kind::Colour:
        spec.photometric = "RGB";
        // RGB holds three samples per pixel, so the fill is refilled at 40*30*3 = 3600 values
        // rather than 1200.
        spec.samples.fill(50, 40 * 30 * 3);
        break;
    case Kind::Nuclear:
        spec.sopClass = "1.2.840.10008.5.1.4.1.1.20";
        break;
    case Kind::Spaced:
        // Row and column spacing are separated by one backslash (the C++ escape doubles it), which
        // gives 0.5 mm per image pixel in both directions; the measure test relies on this.
        spec.pixelSpacing = "0.5\\0.5";
        break;
    }
    return spec;
}

// `made` counts the files written. It names each file uniquely, and because every written file is
// also loaded, it equals the number of images in the viewer.
class ViewerTools : public ::testing::Test {
protected:
    AppFixture f;
    frmImageViewer* w = nullptr;
    int made = 0;

    void SetUp() override
    {
        w = f.app->windows.get<frmImageViewer>();
        // The window is shown and exposed before any test runs, so isVisible checks and cell
        // geometry reflect a real layout.
        w->resize(900, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        // Nine cells give up to nine images a cell each. Cells are numbered from 0 and images from
        // 1, so cell n starts with image n+1.
        w->SetRC(3, 3);
    }

    std::shared_ptr<ViewerImage> add(Kind kind, const QString& patient = {})
    {
        // The count is raised before use, so files are named img1.dcm, img2.dcm and so on.
        const QString path = f.dir.filePath(QStringLiteral("img%1.dcm").arg(++made));
        TestImageSpec spec = specOf(kind);
        spec.patientName = patient;
        // Writing and reading both return a message, and an empty result is the outcome each check
        // expects.
        EXPECT_EQ(writeTestImage(path, spec), "");
        EXPECT_EQ(w->Viewer->Images().ReadFile(path), "");
        // The image list is indexed from 1 here, so Item(Count()) is the image ReadFile has just
        // appended.
        return w->Viewer->Images().Item(w->Viewer->Images().Count());
    }

    QPoint centre(int cell) const { return w->Viewer->cellRect(cell).center(); }

    void send(
        QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers shift = {})
    {
        // The global position is derived from the viewer's own mapping, so handlers that read
        // either coordinate see the same point.
        QMouseEvent event(type, at, w->Viewer->mapToGlobal(at), button, held, shift);
        QApplication::sendEvent(w->Viewer, &event);
    }

    // A press, moves in even steps and a release, with one button held throughout.
    void drag(QPoint from, QPoint to, int moves = 5, Qt::MouseButton button = Qt::LeftButton,
        Qt::KeyboardModifiers shift = {})
    {
        send(QEvent::MouseButtonPress, from, button, button, shift);
        // Each step is a fraction of the whole offset. For example, from (0,0) to (10,5) in 5
        // moves gives (2,1), (4,2) … (10,5). With zero moves the loop is skipped and only a press
        // and a release are sent.
        for (int i = 1; i <= moves; ++i)
            send(QEvent::MouseMove, from + (to - from) * i / moves, Qt::NoButton, button, shift);
        send(QEvent::MouseButtonRelease, to, button, Qt::NoButton, shift);
    }

    // Mouse holds one button per tool, indexed by the tool constants, and clicking a button makes
    // that tool current.
    void choose(int tool) { w->Mouse[size_t(tool)]->click(); }
    // This is a click with no move at the cell's centre, made with whatever tool is current. With
    // Select it makes that cell's image the selected one.
    void select(int cell) { drag(centre(cell), centre(cell), 0); }

    // The labels an image carries apart from its side markers.
    static std::vector<ImageLabel> drawn(const ViewerImage& image)
    {
        // Side markers are left out so that counts and indexes reflect only what the tests drew;
        // layout changes add and replace the markers.
        std::vector<ImageLabel> labels;
        for (const ImageLabel& label : image.display.Labels)
            if (label.LabelType != kMarkerLabel)
                labels.push_back(label);
        return labels;
    }

    static void leave(QWidget* box)
    {
        // The line edits apply a typed value only when focus leaves them, so setText is followed
        // by this FocusOut.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(box, &out);
    }
};

}

TEST_F(ViewerTools, SliderRangesAndControlsFollowTheSelectedImage)
{
    // Each step adds one image, selects its cell and states which controls should show and what
    // the slider ranges should be. Minima only go down: after the first 16-bit image they stay at
    // -1500 and -1000, while the maxima fall back to 512 and 256 for images like 8-bit greyscale
    // and colour.
    struct Step {
        Kind kind;
        bool separate, combined;
        int widthMin, widthMax, levelMin, levelMax;
    } steps[] = {
        // The first 8-bit image keeps the minima of a new window.
        {Kind::Grey8, true, false, 2, 512, 2, 256},
        {Kind::Grey16, true, false, -1500, 4000, -1000, 1000},
        // The minima stay where a 16-bit image put them.
        {Kind::Monochrome1, true, false, -1500, 512, -1000, 256},
        {Kind::Signed16, true, false, -1500, 4000, -1000, 1000},
        {Kind::Nuclear, false, true, -1500, 4000, -1000, 1000},
        {Kind::VoiLut, false, false, -1500, 4000, -1000, 1000},
        {Kind::Colour, true, false, -1500, 512, -1000, 256},
    };
    int cell = 0;
    // cell is both the traced value and the cell of the image just added, so each step selects its
    // own new image.
    for (const Step& s : steps) {
        SCOPED_TRACE(cell);
        add(s.kind);
        select(cell++);
        w->cmnuTile3x3->click();
        // Going to 3x2 and back to 3x3 changes the layout without moving any image out of its
        // cell, and each change refreshes the panel from the selected image.
        w->SetRC(3, 2); // a layout change refreshes the panel
        w->SetRC(3, 3);
        EXPECT_EQ(w->LevelSlider->isVisible(), s.separate);
        EXPECT_EQ(w->WidthSlider->isVisible(), s.separate);
        EXPECT_EQ(w->LevelLabel->isVisible(), s.separate);
        EXPECT_EQ(w->WLSlider->isVisible(), s.combined);
        EXPECT_EQ(w->WLLabel->isVisible(), s.combined);
        EXPECT_EQ(w->level1->isVisible(), s.separate || s.combined);
        EXPECT_EQ(w->width1->isVisible(), s.separate || s.combined);
        EXPECT_TRUE(w->Zoom->isVisible()) << "the zoom stays for every image";
        EXPECT_TRUE(w->StretchToFit->isVisible());
        EXPECT_EQ(w->WidthSlider->minimum(), s.widthMin);
        EXPECT_EQ(w->WidthSlider->maximum(), s.widthMax);
        EXPECT_EQ(w->LevelSlider->minimum(), s.levelMin);
        EXPECT_EQ(w->LevelSlider->maximum(), s.levelMax);
    }
    // The combined slider's range is checked once, after all seven images are loaded.
    EXPECT_EQ(w->WLSlider->minimum(), 2);
    EXPECT_EQ(w->WLSlider->maximum(), 500);
}

TEST_F(ViewerTools, TheCombinedSliderSetsWidthTwiceTheLevel)
{
    add(Kind::Nuclear);
    const auto other = add(Kind::Grey8);
    select(0);
    // On the combined slider a value of 100 gives level 100 and width 200. Item(1) is the nuclear
    // image in the selected cell 0.
    w->WLSlider->setValue(100);
    const auto image = w->Viewer->Images().Item(1);
    EXPECT_EQ(image->display.WindowWidth, 200);
    EXPECT_EQ(image->display.WindowLevel, 100);
    EXPECT_EQ(w->width1->text(), "200");
    EXPECT_EQ(w->level1->text(), "100");
    EXPECT_EQ(other->display.WindowLevel, 100) << "All Change is checked at the start";
}

TEST_F(ViewerTools, ChangeAndDefaultActOnTheSelectedImageOrAll)
{
    for (int i = 0; i < 4; ++i)
        add(Kind::Grey8);
    select(1);
    // All Change starts checked, so Change sets every one of the four images to level 100 and
    // width 160.
    w->btnChngAll->click();
    for (const auto& image : w->Viewer->Images()) {
        EXPECT_EQ(image->display.WindowLevel, 100);
        EXPECT_EQ(image->display.WindowWidth, 160);
    }

    // With All Change off, Default acts only on the image selected in cell 1, which is Item(2). It
    // returns to 128 and 256 for this 8-bit image, while the other three keep 100 and 160.
    w->optAllChange->setChecked(false);
    w->btnDefaultAll->click();
    for (int i = 1; i <= 4; ++i) {
        const auto image = w->Viewer->Images().Item(i);
        EXPECT_EQ(image->display.WindowLevel, i == 2 ? 128 : 100) << i;
        EXPECT_EQ(image->display.WindowWidth, i == 2 ? 256 : 160) << i;
    }
    EXPECT_EQ(w->level1->text(), "128");
    EXPECT_EQ(w->width1->text(), "256");
}

TEST_F(ViewerTools, AProgramSetValueDoesNotApplyButAUserMoveDoes)
{
    const auto first = add(Kind::Grey16);
    const auto second = add(Kind::Grey16);
    // Writing the display fields directly leaves the panel as it was until something refreshes it
    // from the image.
    first->display.WindowLevel = 700;
    first->display.WindowWidth = 900;
    select(1);
    // Selecting the second image and then the first moves the selection back to cell 0 before the
    // refresh.
    select(0);
    // Paging to another image refreshes the panel from the image; nothing is applied to the others.
    w->Viewer->setCurrentIndex(2);
    w->Viewer->setCurrentIndex(1);
    EXPECT_EQ(w->LevelSlider->value(), 700);
    EXPECT_EQ(w->WidthSlider->value(), 900);
    EXPECT_NE(second->display.WindowLevel, 700);

    // triggerAction behaves as a user step of 1. It moves the level from 700 to 701 and, with All
    // Change on, applies it to both images. The paged-in value of 700 was never applied to the
    // second image.
    w->LevelSlider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(first->display.WindowLevel, 701);
    EXPECT_EQ(second->display.WindowLevel, 701);
    EXPECT_EQ(w->level1->text(), "701");
}

TEST_F(ViewerTools, TypedLevelAndWidthApplyWhenTheBoxIsLeft)
{
    const auto image = add(Kind::Grey16);
    select(0);
    // 250.5 is an exact half and rounds to even, giving 250.
    w->level1->setText("250.5");
    leave(w->level1);
    EXPECT_EQ(image->display.WindowLevel, 250) << "halves go to even";
    // 9000 is above the Grey16 width maximum of 4000, so the slider clamps it and the box then
    // shows the clamped value.
    w->width1->setText("9000");
    leave(w->width1);
    EXPECT_EQ(image->display.WindowWidth, 4000) << "the slider takes the nearest value in its range";
    EXPECT_EQ(w->width1->text(), "4000");

    // Text that is not a number restores the previous value, 250, and raises one message.
    w->level1->setText("dark");
    leave(w->level1);
    EXPECT_EQ(w->level1->text(), "250");
    EXPECT_EQ(image->display.WindowLevel, 250);
    EXPECT_EQ(f.prompter.messages(), QStringList {"The window level must be a number."});
}

TEST_F(ViewerTools, ZoomFollowsTheSliderAndTheTypedValue)
{
    const auto first = add(Kind::Grey8);
    const auto second = add(Kind::Grey8);
    select(0);
    // The expected values fit zoom = 2^(value/10): 10 gives 2 and -40 gives 2^-4 = 0.0625. Typing
    // 3 moves the slider to round(10·log2 3) = round(15.85) = 16.
    w->ZoomSlider->setValue(10);
    EXPECT_EQ(w->Zoom->text(), "2");
    EXPECT_EQ(first->display.Zoom, 2);
    EXPECT_EQ(second->display.Zoom, 1) << "zoom acts on the selected image only";
    w->ZoomSlider->setValue(-40);
    EXPECT_EQ(first->display.Zoom, 0.0625);

    w->Zoom->setText("3");
    leave(w->Zoom);
    EXPECT_EQ(w->ZoomSlider->value(), 16);
    EXPECT_EQ(first->display.Zoom, 3) << "the image takes the zoom as typed";
}

// Where the point groups thousands ("0.125" is 125 in German), the zoom the box shows must read back as itself.
TEST_F(ViewerTools, TheShownZoomReadsBackUnderEveryLocale)
{
    // The default locale is saved so it can be restored after the loop, which changes it for each
    // name.
    const QLocale saved;
    for (const char* name : {"C", "en_US", "de_DE", "fr_FR"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // Each round adds a fresh pair of images. The first of the pair sits in cell made-2, which
        // is the cell selected below.
        const auto first = add(Kind::Grey8);
        const auto second = add(Kind::Grey8);
        w->Viewer->setCurrentIndex(1);
        select(made - 2);
        w->ZoomSlider->setValue(-30);
        // Leaving the box makes it parse the text it is showing, so the check fails if the
        // formatted 0.125 reads back as another number.
        leave(w->Zoom);
        EXPECT_EQ(first->display.Zoom, 0.125) << w->Zoom->text().toStdString();

        // The value is typed the way the current locale writes it, for example "1,125" under de_DE
        // and fr_FR.
        w->Zoom->setText(QLocale().toString(1.125));
        leave(w->Zoom);
        // Paging shows the selected image's zoom afresh.
        w->Viewer->setCurrentIndex(made);
        w->Viewer->setCurrentIndex(1);
        EXPECT_EQ(w->Zoom->text(), QLocale().toString(1.125)) << "shown as typed";
        leave(w->Zoom);
        EXPECT_EQ(first->display.Zoom, 1.125) << w->Zoom->text().toStdString();
        // round(10·log2 1.125) = round(1.70) = 2.
        EXPECT_EQ(w->ZoomSlider->value(), 2);
        EXPECT_EQ(second->display.Zoom, 1);
        EXPECT_EQ(f.prompter.messages(), QStringList());
    }
    QLocale::setDefault(saved);
}

TEST_F(ViewerTools, AZoomOfZeroNegativeOrNoNumberIsRefused)
{
    const auto image = add(Kind::Grey8);
    select(0);
    // A valid zoom of 3 (slider 16) is set first, so each refused input can be checked against it.
    w->Zoom->setText("3");
    leave(w->Zoom);
    for (const char* typed : {"0", "-2", "big", ""}) {
        SCOPED_TRACE(typed);
        // The prompter is cleared before each input, so exactly one call is expected per refused
        // input.
        f.prompter.clear();
        w->Zoom->setText(typed);
        leave(w->Zoom);
        EXPECT_EQ(w->Zoom->text(), "3") << "the old value is back";
        EXPECT_EQ(image->display.Zoom, 3);
        EXPECT_EQ(w->ZoomSlider->value(), 16);
        ASSERT_EQ(f.prompter.calls.size(), 1);
        EXPECT_EQ(f.prompter.calls[0].text, "The zoom must be a number above 0.");
    }
}

TEST_F(ViewerTools, StretchToFitHidesTheZoomAndDisablesTheHand)
{
    const auto first = add(Kind::Grey8);
    const auto second = add(Kind::Grey8);
    select(0);
    // Stretch acts on both images even though only the first is selected. Turning it on hides the
    // three zoom controls and disables the Hand tool.
    w->StretchToFit->setChecked(true);
    EXPECT_FALSE(w->Zoom->isVisible());
    EXPECT_FALSE(w->ZoomSlider->isVisible());
    EXPECT_FALSE(w->ZoomLabel->isVisible());
    EXPECT_FALSE(w->Mouse[kHandTool]->isEnabled());
    EXPECT_TRUE(first->display.StretchToFit);
    EXPECT_TRUE(second->display.StretchToFit);

    // A stretched image fills its cell across one side and fits within the other.
    const QSize cell = w->Viewer->cellRect(0).size();
    const double scale = first->placement(cell).scale;
    // Only the smaller of the two ratios lets the whole 40x30 image fit inside the cell.
    EXPECT_DOUBLE_EQ(scale, std::min(cell.width() / 40.0, cell.height() / 30.0));

    // An image that comes while the box is on, from a capture or an import, is fitted like the others.
    const auto third = add(Kind::Grey8);
    EXPECT_TRUE(third->display.StretchToFit);
    EXPECT_TRUE(w->StretchToFit->isChecked());
    EXPECT_DOUBLE_EQ(third->placement(cell).scale, scale);

    w->StretchToFit->setChecked(false);
    EXPECT_TRUE(w->Zoom->isVisible());
    EXPECT_TRUE(w->Mouse[kHandTool]->isEnabled());
}

TEST_F(ViewerTools, DisplayEnhanceSetsBothFlagsOnEveryImage)
{
    add(Kind::Grey8);
    add(Kind::Colour);
    w->optAllChange->setChecked(false);
    // Enhance reaches every image even with All Change off. Checking it sets both flags to 0, and
    // unchecking sets both to 1.
    w->mnuDisplayEnhance->setChecked(true);
    for (const auto& image : w->Viewer->Images())
        EXPECT_EQ(std::pair(image->display.EnhanceFlagA, image->display.EnhanceFlagB), std::pair(0, 0));
    w->mnuDisplayEnhance->setChecked(false);
    for (const auto& image : w->Viewer->Images())
        EXPECT_EQ(std::pair(image->display.EnhanceFlagA, image->display.EnhanceFlagB), std::pair(1, 1));
}

TEST_F(ViewerTools, ARectangleBelongsToTheImageUnderItsFirstPointAndStaysWithIt)
{
    for (int i = 0; i < 3; ++i)
        add(Kind::Grey8);
    choose(kRectangleTool);
    const QRect second = w->Viewer->cellRect(1);
    // The drag starts 5 px up and left of cell 1's centre and ends in cell 2. The label belongs to
    // image 2 (cell 1) alone, and image 3 gets nothing.
    const QPoint from = second.center() - QPoint(5, 5);
    drag(from, centre(2));
    const auto image = w->Viewer->Images().Item(2);
    ASSERT_EQ(drawn(*image).size(), 1u);
    EXPECT_TRUE(drawn(*w->Viewer->Images().Item(3)).empty());
    const ImageLabel label = drawn(*image)[0];
    EXPECT_EQ(label.LabelType, kRectangleLabel);
    EXPECT_TRUE(label.ScaleWithImage);
    EXPECT_EQ(w->Mouse[kSelectTool]->isChecked(), true) << "the tool returns to Select";

    // After a new tiling the label's corner is drawn at the same place of its image, now in another cell.
    const QPointF onImage(label.Left, label.Top);
    // imageToViewer maps image coordinates to viewer coordinates. The stored corner maps back to
    // within half a pixel of the press point.
    const QPointF before = w->Viewer->imageToViewer(2).map(onImage);
    EXPECT_NEAR(before.x(), from.x(), 0.5);
    EXPECT_NEAR(before.y(), from.y(), 0.5);
    w->cmnuTile1x2->click();
    const QPointF after = w->Viewer->imageToViewer(2).map(onImage);
    EXPECT_TRUE(QRectF(w->Viewer->cellRect(1)).contains(after));
    const ImagePlacement placed = image->placement(w->Viewer->cellRect(1).size());
    // The exact position is the cell's top-left, plus the placement origin, plus the image point
    // times the placement scale.
    EXPECT_EQ(after, w->Viewer->cellRect(1).topLeft() + placed.origin + onImage * placed.scale);
    EXPECT_EQ(drawn(*image).size(), 1u);
}

TEST_F(ViewerTools, ALabelOutsideEveryImageIsNotValidAndLeavesNothing)
{
    add(Kind::Grey8);
    add(Kind::Grey8);
    choose(kRectangleTool);
    const QRect first = w->Viewer->cellRect(0);
    // This point is one pixel past cell 0's right edge, where ImageIndex reports 0, meaning no
    // image.
    const QPoint gap(first.right() + 1, first.center().y());
    ASSERT_EQ(w->Viewer->ImageIndex(gap.x(), gap.y()), 0);
    // The screen is captured before the invalid drags, so leftover drawing would show as a pixel
    // difference.
    const QImage clean = w->Viewer->grab().toImage();
    // Cell 4 is empty because only two images are loaded.
    for (QPoint start : {gap, centre(4)}) { // between cells, and an empty cell
        f.prompter.clear();
        drag(start, start + QPoint(30, 20));
        ASSERT_EQ(f.prompter.calls.size(), 1);
        EXPECT_EQ(f.prompter.calls[0].text, "Event not valid!");
        EXPECT_EQ(f.prompter.calls[0].icon, Icon::Critical);
        EXPECT_EQ(f.prompter.calls[0].title, QString());
        // An invalid label leaves the rectangle tool current, which is why the drag after the loop
        // draws without choosing the tool again.
        EXPECT_FALSE(w->Mouse[kSelectTool]->isChecked()) << "the label tool stays";
    }
    for (const auto& image : w->Viewer->Images())
        EXPECT_TRUE(drawn(*image).empty());
    EXPECT_EQ(w->Viewer->grab().toImage(), clean) << "no rubber band left on the screen";

    // The next press starts a new rectangle.
    drag(centre(0), centre(0) + QPoint(10, 10));
    EXPECT_EQ(drawn(*w->Viewer->Images().Item(1)).size(), 1u);
}

TEST_F(ViewerTools, TextLabelsAskForTheirText)
{
    add(Kind::Grey8);
    const struct {
        std::optional<QString> answer;
        const char* text;
    } cases[] = {{QString("Liver"), " Liver "}, {std::nullopt, "  "}};
    for (const auto& c : cases) {
        // The queued answer is returned by the next input prompt. nullopt stands for a cancelled
        // prompt.
        f.prompter.type(c.answer);
        choose(kTextTool);
        drag(centre(0), centre(0) + QPoint(30, 12));
        const ImageLabel label = drawn(*w->Viewer->Images().Item(1)).back();
        // The stored text has one space on each side of the answer. A cancelled prompt stores two
        // spaces.
        EXPECT_EQ(label.Text, c.text);
        EXPECT_EQ(label.LabelType, kTextLabel);
        EXPECT_FALSE(label.Transparent);
        EXPECT_EQ(label.ForeColour, QColor(255, 0, 0));
        EXPECT_EQ(label.BackColour, QColor(0x40, 0x40, 0x40));
        EXPECT_EQ(label.FontName, "Arial");
        EXPECT_EQ(label.FontSize, 12);
        EXPECT_TRUE(w->Mouse[kSelectTool]->isChecked());
    }
    // There is one input prompt per case, and both cases are counted because the prompter is never
    // cleared.
    ASSERT_EQ(f.prompter.calls.size(), 2);
    EXPECT_EQ(f.prompter.calls[0].kind, ScriptedPrompter::Call::Kind::Input);
    EXPECT_EQ(f.prompter.calls[0].text, "Enter label text");
}

TEST_F(ViewerTools, MeasureGivesMillimetresFromPixelSpacingElsePixels)
{
    add(Kind::Spaced);
    add(Kind::Grey8);
    w->ZoomSlider->setValue(10); // zoom 2 on the current image: 20 screen pixels are 10 image pixels
    const QChar point = QLocale().decimalPoint().at(0);
    const struct {
        int cell;
        QString text;
    } cases[] = {{0, QString("5%1 mm").arg(point)}, {1, QString("20%1 pixels").arg(point)}};
    for (const auto& c : cases) {
        choose(kMeasureTool);
        const QPoint from = centre(c.cell) - QPoint(10, 10);
        // The offset (12,16) is 4 × (3,4), so its length is 20 screen px. It is sent in 4 moves.
        drag(from, from + QPoint(12, 16), 4); // 20 screen pixels
        const std::vector<ImageLabel> labels = drawn(*w->Viewer->Images().Item(c.cell + 1));
        // A measurement adds two labels, the line first and then its text.
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[0].LabelType, kLineLabel);
        const ImageLabel& text = labels[1];
        EXPECT_EQ(text.LabelType, kTextLabel);
        EXPECT_EQ(text.Text, c.text);
        EXPECT_EQ(text.ForeColour, QColor(255, 255, 0));
        EXPECT_EQ(text.FontName, "Arial");
        EXPECT_TRUE(text.Bold);
        EXPECT_EQ(text.FontSize, 8.25);
        const QPointF at = w->Viewer->imageToViewer(c.cell + 1).map(QPointF(text.Left, text.Top));
        EXPECT_NEAR(at.x(), from.x() + 12, 0.5) << "at the release point";
    }
}

TEST_F(ViewerTools, DrawAddsAVertexPerMoveAndPolygonsAttachClosed)
{
    add(Kind::Grey8);
    choose(kDrawTool);
    const QPoint from = centre(0) - QPoint(25, 0);
    // With 50 moves the polyline has 51 points: one for the press and one for each move.
    drag(from, from + QPoint(50, 10), 50, Qt::RightButton);
    ASSERT_EQ(drawn(*w->Viewer->Images().Item(1)).size(), 1u);
    const ImageLabel freehand = drawn(*w->Viewer->Images().Item(1))[0];
    EXPECT_EQ(freehand.LabelType, kPolyLineLabel);
    EXPECT_EQ(freehand.Points.size(), 51) << "the right button draws as the left";

    choose(kPolygonTool);
    // The polygon tool ends in a label of polygon type rather than a polyline.
    drag(from, from + QPoint(20, 20), 3);
    EXPECT_EQ(drawn(*w->Viewer->Images().Item(1)).back().LabelType, kPolygonLabel);
}

TEST_F(ViewerTools, ShiftDragWithSelectPansUnlessStretched)
{
    const auto image = add(Kind::Grey8);
    // Select is the starting tool, and a Shift drag pans against the drag: (7,-4) moves the scroll
    // to (-7,4). The same press sets the image's border width to 2.
    drag(centre(0), centre(0) + QPoint(7, -4), 3, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(image->display.BorderWidth, 2);
    EXPECT_EQ(std::pair(image->display.ScrollX, image->display.ScrollY), std::pair(-7, 4));

    w->StretchToFit->setChecked(true);
    // With stretch on, the Shift drag leaves the scroll where it was.
    drag(centre(0), centre(0) + QPoint(20, 20), 3, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(std::pair(image->display.ScrollX, image->display.ScrollY), std::pair(-7, 4)) << "only selected";

    // A Shift drag whose press had no Shift moves nothing.
    w->StretchToFit->setChecked(false);
    // Shift is down only on the move, not at the press, so the drag is not a pan.
    send(QEvent::MouseButtonPress, centre(0), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, centre(0) + QPoint(30, 30), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    send(QEvent::MouseButtonRelease, centre(0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(std::pair(image->display.ScrollX, image->display.ScrollY), std::pair(-7, 4));
}

TEST_F(ViewerTools, HandPansTheSelectedImageAndDoesNothingWithoutImages)
{
    choose(kHandTool);
    // With no image loaded, a Hand drag raises no prompt.
    drag(centre(0), centre(0) + QPoint(10, 10));
    EXPECT_TRUE(f.prompter.calls.isEmpty()) << "a pan with no image says nothing";

    const auto image = add(Kind::Grey8);
    choose(kHandTool);
    // The drag starts in cell 4, which holds no image, yet the selected image pans against it:
    // (-6,9) becomes a scroll of (6,-9).
    drag(centre(4), centre(4) + QPoint(-6, 9));
    EXPECT_EQ(std::pair(image->display.ScrollX, image->display.ScrollY), std::pair(6, -9));
    EXPECT_TRUE(w->Mouse[kHandTool]->isChecked()) << "Hand stays the tool";
}

TEST_F(ViewerTools, EveryLayoutChangeLeavesExactlyEightMarkersPerImage)
{
    add(Kind::Grey8);
    add(Kind::Colour);
    choose(kLineTool);
    drag(centre(0), centre(0) + QPoint(10, 0));
    for (int round = 0; round < 3; ++round) {
        // The rounds go through 1x2, 2x2 and 3x2 layouts, and each round recounts the markers on
        // both images.
        w->SetRC(round + 1, 2);
        for (const auto& image : w->Viewer->Images()) {
            const auto markers = std::count_if(image->display.Labels.begin(), image->display.Labels.end(),
                [](const ImageLabel& l) { return l.LabelType == kMarkerLabel; });
            EXPECT_EQ(markers, 8);
        }
        EXPECT_EQ(drawn(*w->Viewer->Images().Item(1)).size(), 1u) << "other labels are untouched";
    }
}

TEST_F(ViewerTools, InformationListsTheImagesAndDumpsTheSelectedOne)
{
    w->cmdImageInfo->click();
    auto* info = f.app->windows.get<Information>();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->windowTitle(), "Information");
    // With no image loaded, the dump shows a placeholder and the list is empty.
    EXPECT_EQ(info->AttributeList->toPlainText(), "No Image available");
    EXPECT_EQ(info->ImageList->count(), 0);
    EXPECT_TRUE(info->AttributeList->font().fixedPitch() || info->AttributeList->font().family() == "Courier New");

    add(Kind::Spaced, "Doe^Jane");
    add(Kind::Grey8, "Roe^Rick");
    // Cell 1 holds the second image, so the dump shows only its attributes, while the list names
    // both patients.
    select(1);
    w->cmdImageInfo->click();
    ASSERT_EQ(info->ImageList->count(), 2);
    EXPECT_EQ(info->ImageList->item(0)->text(), "Doe^Jane");
    EXPECT_EQ(info->ImageList->item(1)->text(), "Roe^Rick");
    const QString dump = info->AttributeList->toPlainText();
    EXPECT_TRUE(dump.contains("(0010,0010) : PatientName                   : Roe^Rick")) << dump.toStdString();
    EXPECT_FALSE(dump.contains("Doe^Jane"));
    EXPECT_TRUE(dump.contains("(7FE0,0010) : PixelData                     : Pixel data"));

    // After Hide, the registry returns the same instance, so the window was hidden and not
    // destroyed.
    info->Hide->click();
    EXPECT_FALSE(info->isVisible());
    EXPECT_EQ(f.app->windows.get<Information>(), info) << "Close only hides it";
}
