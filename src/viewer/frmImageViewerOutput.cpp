// The viewer's file and paper outputs: "Save as...", "Export Image", "Export All" and "Print".
#include "viewer/frmImageViewer.h"

#include "ui/modMain.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/DefaultPrinter.h"
#include "ui/WaitCursor.h"
#include "viewer/DicomViewer.h"
#include "viewer/ops/ExportAll.h"
#include "viewer/ops/ImageExport.h"
#include "viewer/ops/PaperPrint.h"
#include "viewer/ops/ViewerImage.h"

#include <QPushButton>

using platform::Prompter;

namespace {

// Shared by "Save as..." and "Export Image".
const QString kNoImage = QStringLiteral("No image to export!");

}

void frmImageViewer::connectOutputs()
{
    for (QPushButton* b : {cmdPrint, FileWrite, Export, cmdExportDir})
        b->setEnabled(true);
    connect(FileWrite, &QPushButton::clicked, this, &frmImageViewer::FileWrite_Click);
    connect(Export, &QPushButton::clicked, this, &frmImageViewer::Export_Click);
    connect(cmdExportDir, &QPushButton::clicked, this, &frmImageViewer::cmdExportDir_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmImageViewer::cmdPrint_Click);
}

void frmImageViewer::showOutputFailure(const QString& error)
{
    // An empty error means success, so no box appears.
    if (!error.isEmpty())
        m_app.prompter.message(error, Prompter::Icon::Critical, Prompter::Buttons::Ok, QStringLiteral("Error:"));
}

void frmImageViewer::FileWrite_Click()
{
    if (Viewer->Images().Count() == 0) {
        m_app.prompter.message(kNoImage, Prompter::Icon::Exclamation, Prompter::Buttons::Ok, QString());
        return;
    }
    // The filter lists description and pattern pairs separated by "|". An empty path means the
    // dialog was cancelled.
    const QString path = modXCopy::ShowSaveDialog(
        m_app.prompter, QStringLiteral("DICOM Image (*.dcm)|*.dcm"), QStringLiteral("Export to DICOM File"));
    if (path.isEmpty())
        return;
    // The wait cursor lasts until the save returns and the result has been shown.
    const WaitCursor wait;
    showOutputFailure(saveImageAs(*GetSelectedImage(), path));
}

void frmImageViewer::Export_Click()
{
    if (Viewer->Images().Count() == 0) {
        m_app.prompter.message(kNoImage, Prompter::Icon::Exclamation, Prompter::Buttons::Ok, QString());
        return;
    }
    const std::shared_ptr<ViewerImage> image = GetSelectedImage();
    const QString pictures = QStringLiteral("Windows Bitmap(*.bmp)|*.bmp|JPeg(*.jpg)|*.jpg");
    // Only an image with more than one frame is offered AVI, listed first.
    const QString filter = image->frameCount() > 1 ? QStringLiteral("AVI (*.avi)|*.avi|") + pictures : pictures;
    const QString path = modXCopy::ShowSaveDialog(m_app.prompter, filter, QStringLiteral("Export to non-DICOM File"));
    if (path.isEmpty())
        return;
    const WaitCursor wait;
    showOutputFailure(exportImage(*image, path));
}

void frmImageViewer::cmdExportDir_Click()
{
    m_app.prompter.message(QStringLiteral("This routine writes all image held in the viewer to a directory, complete "
                                          "with a DICOMDIR, for copying to a CD-ROM etc."));
    // exportFolder turns the typed answer into a cancel, a refusal with its text, or a folder
    // path.
    const ExportFolder folder = exportFolder(m_app.prompter.input(
        QStringLiteral("Enter directory for images and dicomdir (will be created if necessary)")));
    if (folder.cancelled)
        return;
    if (!folder.ok()) {
        m_app.prompter.message(folder.refusal, Prompter::Icon::Critical, Prompter::Buttons::Ok, QString());
        return;
    }
    // An earlier export in the folder is never mixed with this one.
    if (holdsExport(folder.path)) {
        if (!m_app.prompter.askYesNo(
                QStringLiteral("%1 already holds an export (a DICOMDIR and its images). Replace it?").arg(folder.path)))
            return;
        // If removing the old export fails, its message shows and nothing new is written.
        if (const QString removed = removeExport(folder.path); !removed.isEmpty())
            return showOutputFailure(removed);
    }
    const WaitCursor wait;
    showOutputFailure(exportAll(Viewer->Images(), folder.path).error);
}

void frmImageViewer::cmdPrint_Click()
{
    const ViewerImages& images = Viewer->Images();
    if (images.Count() == 0) {
        m_app.prompter.message(QStringLiteral("No image to print!"), Prompter::Icon::Exclamation,
                               Prompter::Buttons::Ok, QString());
        return;
    }
    // With no open study, the header is built from a default OpenStudy.
    const PaperPrintHeader header =
        paperPrintHeader(m_app.session().study().value_or(OpenStudy {}), QDate::currentDate());
    QString error;
    {
        const WaitCursor wait;
        // The painter callback works on the viewer's images in place, by reference.
        error = printOnDefaultPrinter(windowTitle(), [&](QPagedPaintDevice& printer, QPainter& painter) {
            return paintPaperPrint(printer, painter, header, images);
        });
    }
    if (!error.isEmpty())
        m_app.prompter.message(error, Prompter::Icon::Exclamation);
}
