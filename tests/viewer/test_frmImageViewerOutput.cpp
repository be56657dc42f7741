/*
 * Tests the viewer's file outputs: saving as DICOM, exporting to image or AVI files, exporting all
 * images with a DICOMDIR, and printing to a system printer. A scripted prompter supplies the
 * dialogs: type queues a typed answer, answer queues a button choice, and calls records each
 * dialog with its text, icon, title, buttons and filter. The fixture adds 16 x 16 grey images; the
 * second has five frames, so its export is offered as AVI.
 */
#include "platform/DicomImage.h"
#include "support/AppFixture.h"
#include "support/DicomChecks.h"
#include "support/QtPrint.h"
#include "support/TestDicomFiles.h"
#include "viewer/DicomViewer.h"
#include "viewer/frmImageViewer.h"
#include "viewer/ops/ViewerImage.h"

#include <dcmtk/dcmdata/dcdeftag.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinterInfo>
#include <QPushButton>
#include <gtest/gtest.h>

using platform::Prompter;

namespace {

class ViewerOutputs : public ::testing::Test {
protected:
    AppFixture f;

    frmImageViewer* viewer() { return f.app->windows.get<frmImageViewer>(); }

    // Images of 16 x 16 grey pixels, the second of five frames.
    void addImages(int count)
    {
        for (int i = 1; i <= count; ++i) {
            const QString path = f.dir.filePath(QStringLiteral("img%1.dcm").arg(i));
            TestImageSpec spec {16, 16, "MONOCHROME2", 8};
            // Only image 2 has five frames; the others have one.
            spec.frames = i == 2 ? 5 : 1;
            // One value per image, 40, 80, ..., filled over every frame's 256 samples.
            spec.samples.fill(i * 40, 16 * 16 * spec.frames);
            ASSERT_EQ(writeTestImage(path, spec), "");
            ASSERT_EQ(viewer()->Viewer->Images().ReadFile(path), "");
        }
    }

    QString path(const QString& name) const { return f.dir.filePath(name); }
};

}

TEST_F(ViewerOutputs, AnEmptyViewerHasNothingToSaveExportOrPrint)
{
    const std::pair<QPushButton*, QString> buttons[] = {{viewer()->FileWrite, "No image to export!"},
                                                        {viewer()->Export, "No image to export!"},
                                                        {viewer()->cmdPrint, "No image to print!"}};
    for (const auto& [button, text] : buttons) {
        f.prompter.clear();
        button->click();
        ASSERT_EQ(f.prompter.calls.size(), 1) << text.toStdString();
        EXPECT_EQ(f.prompter.calls[0].text, text);
        EXPECT_EQ(f.prompter.calls[0].icon, Prompter::Icon::Exclamation);
        // Here the title is present but empty, unlike prompts with no title at all.
        EXPECT_EQ(f.prompter.calls[0].title, QString());
    }
}

TEST_F(ViewerOutputs, SaveAsWritesTheSelectedImageUnderTheChosenName)
{
    addImages(2);
    // The typed name has no extension and the file is written under exactly that name.
    f.prompter.type(path("saved"));
    viewer()->FileWrite->click();
    ASSERT_EQ(f.prompter.calls.size(), 1);
    EXPECT_EQ(f.prompter.calls[0].kind, ScriptedPrompter::Call::Kind::SaveFile);
    EXPECT_EQ(f.prompter.calls[0].text, "Export to DICOM File");
    EXPECT_EQ(f.prompter.calls[0].filter, "DICOM Image (*.dcm)");
    // The saved file carries JPEG Extended as its transfer syntax.
    EXPECT_EQ(metaText(path("saved"), DCM_TransferSyntaxUID), platform::kJpegExtended);

    // Cancelled: nothing written, nothing said.
    f.prompter.clear();
    // With no typed answer queued, the save dialog returns no name and nothing is written or said.
    viewer()->FileWrite->click();
    EXPECT_EQ(f.prompter.messages(), QStringList());
}

TEST_F(ViewerOutputs, ExportImageOffersAviForSeveralFramesAndWritesByTheName)
{
    addImages(2);
    f.prompter.type(path("first.bmp"));
    viewer()->Export->click();
    // A single-frame image is offered only Windows Bitmap and JPEG.
    EXPECT_EQ(f.prompter.calls.last().filter, "Windows Bitmap(*.bmp);;JPeg(*.jpg)");
    EXPECT_EQ(f.prompter.calls.last().text, "Export to non-DICOM File");
    EXPECT_EQ(QImage(path("first.bmp")).size(), QSize(16, 16));

    // The second image, of five frames, shown alone: its export offers AVI first.
    viewer()->Viewer->setTiling(1, 1);
    viewer()->Viewer->setCurrentIndex(2);
    // The upper-case ".AVI" extension is accepted.
    f.prompter.type(path("second.AVI"));
    viewer()->Export->click();
    EXPECT_EQ(f.prompter.calls.last().filter, "AVI (*.avi);;Windows Bitmap(*.bmp);;JPeg(*.jpg)");
    EXPECT_TRUE(QFile::exists(path("second.AVI")));

    f.prompter.clear();
    // ".png" is not among the offered types, so the export is refused with a message naming ".bmp"
    // and no file is written.
    f.prompter.type(path("second.png"));
    viewer()->Export->click();
    ASSERT_EQ(f.prompter.messages().size(), 1);
    EXPECT_TRUE(f.prompter.messages()[0].contains(".bmp")) << f.prompter.messages()[0].toStdString();
    EXPECT_FALSE(QFile::exists(path("second.png")));
}

TEST_F(ViewerOutputs, ExportAllAsksForAFolderAndRefusesAnEmptyAnswer)
{
    addImages(3);
    // An empty folder answer gives three dialogs: the introduction, the folder input, and a
    // critical error.
    f.prompter.type(QString());
    viewer()->cmdExportDir->click();
    ASSERT_EQ(f.prompter.calls.size(), 3);
    EXPECT_EQ(f.prompter.calls[0].text, "This routine writes all image held in the viewer to a directory, complete with "
                                        "a DICOMDIR, for copying to a CD-ROM etc.");
    EXPECT_EQ(f.prompter.calls[0].icon, Prompter::Icon::None);
    EXPECT_FALSE(f.prompter.calls[0].title.has_value());
    EXPECT_EQ(f.prompter.calls[1].kind, ScriptedPrompter::Call::Kind::Input);
    EXPECT_EQ(f.prompter.calls[1].text, "Enter directory for images and dicomdir (will be created if necessary)");
    EXPECT_EQ(f.prompter.calls[2].icon, Prompter::Icon::Critical);

    f.prompter.clear();
    // A trailing slash is accepted; only the introduction and the input are shown.
    f.prompter.type(path("cd") + QLatin1Char('/'));
    viewer()->cmdExportDir->click();
    EXPECT_EQ(f.prompter.calls.size(), 2) << f.prompter.messages().join(QLatin1Char(10)).toStdString();
    // Images are written as IMG1..IMG3 under IMAGES, and the DICOMDIR must pass validation.
    EXPECT_EQ(QDir(path("cd/IMAGES")).entryList(QDir::Files), QStringList({"IMG1", "IMG2", "IMG3"}));
    EXPECT_EQ(validatorErrors(path("cd/DICOMDIR")), QStringList());

    // A second export into the same folder asks first; No leaves the first as it is.
    viewer()->Viewer->Images().Remove(3);
    f.prompter.clear();
    f.prompter.type(path("cd"));
    // Ok answers the introduction; No answers the question about the existing folder.
    f.prompter.answer(Prompter::Answer::Ok);
    f.prompter.answer(Prompter::Answer::No);
    viewer()->cmdExportDir->click();
    ASSERT_EQ(f.prompter.calls.size(), 3);
    EXPECT_EQ(f.prompter.calls[2].buttons, Prompter::Buttons::YesNo);
    // After No the folder keeps all three images from the first export.
    EXPECT_EQ(QDir(path("cd/IMAGES")).entryList(QDir::Files).size(), 3);

    f.prompter.type(path("cd"));
    f.prompter.answer(Prompter::Answer::Ok);
    f.prompter.answer(Prompter::Answer::Yes);
    viewer()->cmdExportDir->click();
    // After Yes the folder holds just the two current images; IMG3 from the first export is gone.
    EXPECT_EQ(QDir(path("cd/IMAGES")).entryList(QDir::Files), QStringList({"IMG1", "IMG2"}));
}

TEST_F(ViewerOutputs, PrintSaysWhenThereIsNoPrinter)
{
    // With a default printer installed the print would go ahead, so the test only runs without
    // one.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer";
    addImages(1);
    viewer()->cmdPrint->click();
    EXPECT_EQ(f.prompter.messages(), QStringList {"No printer is installed."});
}
