/*
 * Tests frmImageViewer through an AppFixture: first creation, tiling from stored settings, the
 * tile buttons, boxes and spinners, selection by mouse, double-click zoom, the empty-viewer
 * prompt, closing, the current-image number and drawing. The fixture fetches the window from the
 * application's window registry, so repeated calls return the same window until cmdClose discards
 * it. Images are small 8-bit MONOCHROME2 files in which every pixel has one value, so drawn
 * colours and image order can be predicted. Mouse tests show the window and wait for exposure
 * first, because cell rectangles depend on the laid-out size.
 */
#include "support/AppFixture.h"
#include "support/TestDicomFiles.h"
#include "viewer/DicomViewer.h"
#include "viewer/frmImageViewer.h"
#include "viewer/ops/ViewerImage.h"

#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Settings application and section under which the tile counts are stored and read.
const QString kApp = "TevranTalvinorex";
const QString kSection = "Viewer";

class ViewerWindow : public ::testing::Test {
protected:
    AppFixture f;

    // Created on first use; test FirstUseCreatesItHiddenAndEmpty shows it starts hidden and later
    // calls return the same window.
    frmImageViewer* viewer() { return f.app->windows.get<frmImageViewer>(); }

    // A small grey image whose pixels all hold the value.
    QString file(int value, int columns = 20, int rows = 10)
    {
        // The file is named by its pixel value, so two images of the same value share one file.
        const QString path = f.dir.filePath(QStringLiteral("img%1.dcm").arg(value));
        TestImageSpec spec{columns, rows, "MONOCHROME2", 8};
        // Every one of columns x rows samples gets the value, e.g. 20 x 10 = 200 samples.
        spec.samples.fill(value, columns * rows);
        EXPECT_EQ(writeTestImage(path, spec), "");
        return path;
    }

    void addImages(frmImageViewer* w, int count)
    {
        // Values 20, 40, 60, ... make each image's file and pixels distinct.
        for (int i = 1; i <= count; ++i)
            ASSERT_EQ(w->Viewer->Images().ReadFile(file(i * 20)), "");
    }

    void showWindow(frmImageViewer* w)
    {
        w->show();
        // Waiting for exposure gives the viewer its real size, so cellRect and mouse positions are
        // valid.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }

    // A press with the Select tool in the middle of a cell of the page (from 0).
    void pressCell(frmImageViewer* w, int cell)
    {
        // Cells count from 0 on the page while images count from 1, so on the first page cell 1 is
        // Item(2).
        QTest::mousePress(w->Viewer, Qt::LeftButton, {}, w->Viewer->cellRect(cell).center());
        QTest::mouseRelease(w->Viewer, Qt::LeftButton, {}, w->Viewer->cellRect(cell).center());
    }

    static void loseFocus(QWidget* box)
    {
        // A synthetic FocusOut is sent directly because a row or column spinner follows its box
        // only when the box loses focus.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(box, &out);
    }
};

}

TEST_F(ViewerWindow, FirstUseCreatesItHiddenAndEmpty)
{
    frmImageViewer* w = viewer();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "DICOM Image Viewer");
    EXPECT_EQ(w->Viewer->Images().Count(), 0);
    EXPECT_EQ(w->Viewer->CurrentIndex(), 0);
    EXPECT_EQ(viewer(), w) << "later uses get the same window";
    // The output and send buttons are enabled even with no images; their handlers report the empty
    // case themselves.
    for (const char* name : {"cmdImageInfo", "cmdPrint", "Export", "cmdExportDir", "FileWrite", "cmdDICOMSendOne",
             "cmdDicomSend", "cmdPrintAll"}) {
        auto* button = w->findChild<QPushButton*>(name);
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(button->isEnabled()) << name;
    }
    EXPECT_TRUE(w->Frame2->isHidden());
}

TEST(ViewerWindowSettings, TilingComesFromTheStoredCounts)
{
    struct Case {
        const char* name;
        std::optional<QString> columns, rows;
        int expectedRows, expectedColumns;
    } cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, 3, 3},
        {"columns 0, rows 2", QString("0"), QString("2"), 2, 3},
        {"rows 4x", std::nullopt, QString("4x"), 4, 3},
        {"no number", QString("many"), QString(" 2"), 2, 3},
        {"2 by 5", QString("5"), QString("2"), 2, 5},
        {"2 by 2, the counts the boxes start with", QString("2"), QString("2"), 2, 2},
        {"columns 2 only", QString("2"), std::nullopt, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, so settings saved for one case do not reach the next.
        AppFixture f;
        if (c.columns)
            f.settings.save(kApp, kSection, "TileColumns", *c.columns);
        if (c.rows)
            f.settings.save(kApp, kSection, "TileRows", *c.rows);
        auto* w = f.app->windows.get<frmImageViewer>();
        EXPECT_EQ(w->Viewer->Rows(), c.expectedRows);
        EXPECT_EQ(w->Viewer->Columns(), c.expectedColumns);
        EXPECT_EQ(w->Rows->text(), QString::number(c.expectedRows));
        EXPECT_EQ(w->Columns->text(), QString::number(c.expectedColumns));
    }
}

TEST_F(ViewerWindow, RememberStoresTheTilingForTheNextWindow)
{
    frmImageViewer* w = viewer();
    w->Rows->setText("2");
    w->Columns->setText("4");
    // Remember stores the text of the two boxes, here rows "2" and columns "4".
    w->cmdRem->click();
    EXPECT_EQ(f.settings.get(kApp, kSection, "TileRows"), "2");
    EXPECT_EQ(f.settings.get(kApp, kSection, "TileColumns"), "4");

    // Tiling without "Remember" is not stored.
    w->cmnuTile1x3->click();
    // Closing and fetching again builds a new window from the stored 2 x 4, not the unsaved 1 x 3.
    w->cmdClose->click();
    frmImageViewer* next = viewer();
    EXPECT_EQ(next->Viewer->Rows(), 2);
    EXPECT_EQ(next->Viewer->Columns(), 4);
}

TEST_F(ViewerWindow, TileButtonsAndBoxesTileTheViewer)
{
    frmImageViewer* w = viewer();
    struct Step {
        const char* name;
        std::function<void()> act;
        int rows, columns;
        QString rowsText, columnsText;
    } steps[] = {
        {"button 2x3", [&] { w->cmnuTile2x3->click(); }, 2, 3, "2", "3"},
        {"button 1x1", [&] { w->cmnuTile1x1->click(); }, 1, 1, "1", "1"},
        {"button 3x2", [&] { w->cmnuTile3x2->click(); }, 3, 2, "3", "2"},
        {"typed rows", [&] { w->Rows->setText("5"); }, 5, 2, "5", "2"},
        {"typed half rounds to even", [&] { w->Columns->setText("2.5"); }, 5, 2, "5", "2"},
        {"not a number is refused", [&] { w->Rows->setText("x"); }, 5, 2, "x", "2"},
        {"empty while editing", [&] { w->Rows->setText(""); }, 5, 2, "", "2"},
        {"0 becomes 1", [&] { w->Rows->setText("0"); }, 1, 2, "1", "2"},
        {"too many becomes 10", [&] { w->Columns->setText("250"); }, 1, 10, "1", "10"},
        {"SetRC", [&] { w->SetRC(2, 2); }, 2, 2, "2", "2"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(w->Viewer->Rows(), s.rows);
        EXPECT_EQ(w->Viewer->Columns(), s.columns);
        EXPECT_EQ(w->Rows->text(), s.rowsText);
        EXPECT_EQ(w->Columns->text(), s.columnsText);
    }
}

TEST_F(ViewerWindow, SpinnersStepTheirBoxAndFollowItOnlyWhenItLosesFocus)
{
    frmImageViewer* w = viewer();
    // Each spinner stands at 11 minus its count: RowSpin 8 gives 3 rows, ColSpin 6 gives 5
    // columns. At 10 it is not synced to the starting 3 x 3.
    EXPECT_EQ(w->RowSpin->value(), 10);
    w->RowSpin->setValue(8);
    EXPECT_EQ(w->Rows->text(), "3");
    EXPECT_EQ(w->Viewer->Rows(), 3);
    w->ColSpin->setValue(6);
    EXPECT_EQ(w->Viewer->Columns(), 5);

    // The tile buttons leave the spinners where they stand.
    w->cmnuTile2x2->click();
    EXPECT_EQ(w->RowSpin->value(), 8);
    w->RowSpin->setValue(7);
    // After the 2 x 2 button the spinner is still at 8, so stepping to 7 gives 11 - 7 = 4 rows,
    // not 3.
    EXPECT_EQ(w->Viewer->Rows(), 4) << "the upper arrow steps from the spinner's own position";

    w->Rows->setText("6");
    loseFocus(w->Rows);
    // Six typed rows move RowSpin to 11 - 6 = 5 on focus loss, and one column moves ColSpin to 10.
    EXPECT_EQ(w->RowSpin->value(), 5);
    w->Columns->setText("1");
    loseFocus(w->Columns);
    EXPECT_EQ(w->ColSpin->value(), 10);
    EXPECT_EQ(w->Viewer->Rows(), 6);
    EXPECT_EQ(w->Viewer->Columns(), 1);
}

TEST_F(ViewerWindow, DoubleClickShowsThePressedImageAloneAndGoesBack)
{
    frmImageViewer* w = viewer();
    addImages(w, 5);
    showWindow(w);
    ASSERT_EQ(w->Viewer->Rows(), 3);

    // The press selects cell 1, which on the first page of the 3 x 3 tiling is image 2.
    pressCell(w, 1);
    QTest::mouseDClick(w->Viewer, Qt::LeftButton, {}, w->Viewer->cellRect(1).center());
    // The double-click shows that image alone: 1 x 1 with current index 2, and the boxes follow.
    EXPECT_EQ(w->Viewer->Rows(), 1);
    EXPECT_EQ(w->Viewer->Columns(), 1);
    EXPECT_EQ(w->Viewer->CurrentIndex(), 2);
    EXPECT_EQ(w->Rows->text(), "1");

    // Double-clicking the single cell restores 3 x 3, with the page starting again at image 1.
    QTest::mouseDClick(w->Viewer, Qt::LeftButton, {}, w->Viewer->cellRect(0).center());
    EXPECT_EQ(w->Viewer->Rows(), 3);
    EXPECT_EQ(w->Viewer->Columns(), 3);
    EXPECT_EQ(w->Viewer->CurrentIndex(), 1);
    EXPECT_EQ(w->Columns->text(), "3");
}

TEST_F(ViewerWindow, SelectionFallsBackWhenTheSelectedImageLeavesTheViewer)
{
    frmImageViewer* w = viewer();
    addImages(w, 3);
    showWindow(w);
    auto& images = w->Viewer->Images();

    // With no selection the current image, here Item(1), is what actions work on.
    EXPECT_EQ(w->GetSelectedImage(), images.Item(1)) << "nothing selected: the current image";
    pressCell(w, 1);
    EXPECT_EQ(w->GetSelectedImage(), images.Item(2));
    // The selected image is drawn with a border width of 2.
    EXPECT_EQ(images.Item(2)->display.BorderWidth, 2);

    // A press between the cells keeps the selection.
    QTest::mousePress(w->Viewer, Qt::LeftButton, {}, w->Viewer->cellRect(0).topRight() + QPoint(1, 5));
    EXPECT_EQ(w->GetSelectedImage(), images.Item(2));

    pressCell(w, 2);
    // Selecting another cell sets the previous image's border back to 0.
    EXPECT_EQ(images.Item(2)->display.BorderWidth, 0);
    const std::weak_ptr<ViewerImage> third = images.Item(3);
    EXPECT_EQ(w->GetSelectedImage(), third.lock());

    // Removing the selected third image makes the selection fall back to the current image; the
    // expired weak_ptr shows the window no longer holds the removed image.
    images.Remove(3);
    EXPECT_EQ(w->GetSelectedImage(), images.Item(1)) << "the removed image is no longer acted on";
    EXPECT_TRUE(third.expired());
    EXPECT_TRUE(f.prompter.messages().isEmpty());
}

TEST_F(ViewerWindow, AnEmptyViewerSaysThereIsNothingToManipulate)
{
    frmImageViewer* w = viewer();
    // On an empty viewer the window still returns an image, an empty one, and prompts once.
    auto image = w->GetSelectedImage();
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isEmpty());
    EXPECT_EQ(w->Viewer->Images().Count(), 0);
    ASSERT_EQ(f.prompter.calls.size(), 1);
    EXPECT_EQ(f.prompter.calls[0].text, "No Images to manipulate!");
    EXPECT_EQ(f.prompter.calls[0].icon, platform::Prompter::Icon::None);
    EXPECT_EQ(f.prompter.calls[0].buttons, platform::Prompter::Buttons::Ok);
    // The prompt has no title at all, as opposed to an empty one.
    EXPECT_FALSE(f.prompter.calls[0].title.has_value());

    // Once images arrive they are acted on; the empty image is not kept as the selection.
    addImages(w, 1);
    // Once an image is read the empty image is dropped and Item(1) is returned without a second
    // prompt.
    EXPECT_EQ(w->GetSelectedImage(), w->Viewer->Images().Item(1));
    EXPECT_EQ(f.prompter.calls.size(), 1);
}

TEST_F(ViewerWindow, SaysThereIsNothingToManipulateOnceInTheProgramRun)
{
    frmImageViewer* w = viewer();
    // Both buttons reach the empty-viewer check, yet only one message is shown.
    w->btnChngAll->click();
    w->btnDefaultAll->click();
    EXPECT_EQ(f.prompter.messages(), QStringList {"No Images to manipulate!"});

    // The prompt does not come back for a new window after closing, so its once-only flag outlives
    // the window.
    w->cmdClose->click();
    frmImageViewer* again = viewer();
    again->btnChngAll->click();
    EXPECT_TRUE(again->GetSelectedImage()->isEmpty());
    EXPECT_EQ(f.prompter.messages().size(), 1) << "not again after the window is closed and opened";
}

TEST_F(ViewerWindow, ClosingDiscardsTheImagesAndTheSelection)
{
    frmImageViewer* w = viewer();
    addImages(w, 2);
    showWindow(w);
    pressCell(w, 1);
    std::weak_ptr<ViewerImage> selected = w->GetSelectedImage();
    ASSERT_FALSE(selected.expired());

    w->cmdClose->click();
    // Closing releases the images, so the selected image's weak_ptr expires.
    EXPECT_TRUE(selected.expired());
    // Closing saves the window width under the PACS WindowSize section.
    EXPECT_FALSE(f.settings.get("PACS", "WindowSize", "DICOM Image Viewer Width").isEmpty());

    frmImageViewer* again = viewer();
    EXPECT_FALSE(again->isVisible());
    EXPECT_EQ(again->Viewer->Images().Count(), 0);
    ASSERT_EQ(again->Viewer->Images().ReadFile(file(99)), "");
    // In the new window the first image read becomes the selection, with no empty-viewer prompt.
    EXPECT_EQ(again->GetSelectedImage(), again->Viewer->Images().Item(1));
    EXPECT_TRUE(f.prompter.messages().isEmpty());
}

TEST_F(ViewerWindow, CurrentImageNumberStaysWithinTheImages)
{
    frmImageViewer* w = viewer();
    // "0" with no images; it becomes "1" once images arrive.
    EXPECT_EQ(w->current->text(), "0");
    addImages(w, 3);
    EXPECT_EQ(w->current->text(), "1");
    EXPECT_EQ(w->CurrentSpin->maximum(), 3);

    struct Case {
        QString typed;
        int index;
        QString shown;
    } cases[] = {{"3", 3, "3"}, {"9", 3, "3"}, {"2", 2, "2"}, {"0", 1, "1"}, {"-4", 1, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        w->current->setText(c.typed);
        EXPECT_EQ(w->Viewer->CurrentIndex(), c.index);
        EXPECT_EQ(w->current->text(), c.shown);
        // CurrentSpin runs backwards: value = count - index + 1, so with 3 images index 3 is 1 and
        // index 1 is 3.
        EXPECT_EQ(w->CurrentSpin->value(), 3 - c.index + 1);
    }

    // Setting the spinner to 2 selects image 3 - 2 + 1 = 2.
    w->CurrentSpin->setValue(2);
    EXPECT_EQ(w->Viewer->CurrentIndex(), 2);
    w->Viewer->Images().Clear();
    // Clearing the images drops the index and the box to 0.
    EXPECT_EQ(w->Viewer->CurrentIndex(), 0);
    EXPECT_EQ(w->current->text(), "0");
}

TEST_F(ViewerWindow, DrawsEachImageInItsCellWithTheSelectionBorder)
{
    frmImageViewer* w = viewer();
    ASSERT_EQ(w->Viewer->Images().ReadFile(file(255, 20, 10)), "");
    ASSERT_EQ(w->Viewer->Images().ReadFile(file(0, 20, 10)), "");
    // Level 128 and width 256 spread the 8-bit range over the full grey scale, so the value 255
    // draws as white.
    w->Viewer->Images().Item(1)->display.WindowLevel = 128;
    w->Viewer->Images().Item(1)->display.WindowWidth = 256;
    showWindow(w);
    // Two columns put the two images side by side, cell 0 holding the white one.
    w->SetRC(1, 2);

    QImage shot = w->Viewer->grab().toImage();
    const QRect first = w->Viewer->cellRect(0);
    EXPECT_EQ(shot.pixel(first.center()), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(first.topLeft() + QPoint(2, 2)), qRgb(0, 0, 0)) << "outside the image: background";

    pressCell(w, 0);
    shot = w->Viewer->grab().toImage();
    // After the press, the left edge of cell 0 is drawn in the red selection border while the
    // image centre stays white.
    EXPECT_EQ(shot.pixel(first.left(), first.center().y()), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(first.center()), qRgb(255, 255, 255));
}
