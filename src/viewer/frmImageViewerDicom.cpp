/*
 * Wires the viewer's three DICOM buttons to their handlers: send the selected image, send every
 * image, and print every image to a DICOM printer. Each handler reads the current DICOM options,
 * hands them and the viewer's images to the send or print operation, and shows the message from
 * the outcome, if there is one. Printing first asks a Yes/No question and stops on any other
 * answer.
 */
#include "viewer/frmImageViewer.h"

#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "viewer/DicomViewer.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerPrint.h"
#include "viewer/ops/ViewerSend.h"

#include <QPushButton>

namespace {

const QString kPrintQuestion = QStringLiteral(
    "This routine prints all the images in the viewer to a DICOM printer, and several variables, as defined in the "
    "printer's conformance statement may need to be set.  As  Do you wish to continue");

}

void frmImageViewer::wireDicomButtons()
{
    connect(cmdDICOMSendOne, &QPushButton::clicked, this, &frmImageViewer::cmdDICOMSendOne_Click);
    connect(cmdDicomSend, &QPushButton::clicked, this, &frmImageViewer::cmdDicomSend_Click);
    connect(cmdPrintAll, &QPushButton::clicked, this, &frmImageViewer::cmdPrintAll_Click);
    for (QPushButton* button : {cmdDICOMSendOne, cmdDicomSend, cmdPrintAll})
        button->setEnabled(true);
}

// The options are read at each click, so a change in the options dialog applies to the next send or print.
void frmImageViewer::cmdDICOMSendOne_Click()
{
    // When the viewer holds no images, GetSelectedImage is not called, and a null data set pointer
    // goes to SendSelectedImage in place of an image.
    std::shared_ptr<ViewerImage> selected;
    if (Viewer->Images().Count() > 0)
        selected = GetSelectedImage();
    const ViewerSendOutcome outcome = SendSelectedImage(
        m_app.links().dicomOptions(), selected ? &selected->dicom() : nullptr, m_app.links().log());
    // An empty outcome message means there is nothing to report, so no box appears.
    if (!outcome.message.isEmpty())
        m_app.prompter.message(outcome.message);
}

void frmImageViewer::cmdDicomSend_Click()
{
    const ViewerSendOutcome outcome =
        SendAllImages(m_app.links().dicomOptions(), Viewer->Images(), m_app.links().log());
    if (!outcome.message.isEmpty())
        m_app.prompter.message(outcome.message);
}

void frmImageViewer::cmdPrintAll_Click()
{
    // Only a Yes answer goes on to PrintAllImages.
    if (m_app.prompter.message(kPrintQuestion, platform::Prompter::Icon::None, platform::Prompter::Buttons::YesNo)
        != platform::Prompter::Answer::Yes)
        return;
    const ViewerPrintOutcome outcome = PrintAllImages(m_app.links().dicomOptions(), Viewer->Images());
    if (!outcome.message.isEmpty())
        m_app.prompter.message(outcome.message);
}
