/*
 * Tests the viewer's DICOM buttons end to end: sending all images, sending one, and printing all
 * to a DICOM printer. Peers are set up by typing into the OptionsBox fields, which the buttons
 * read when clicked. Results are taken from what the peers received, the lines of the frmLog
 * window and the messages recorded by the scripted prompter.
 */
#include "core/OptionsBox.h"
#include "core/frmLog.h"
#include "support/AppFixture.h"
#include "support/DicomPeers.h"
#include "support/ScriptedStoreScp.h"
#include "support/StoredPrints.h"
#include "viewer/DicomViewer.h"
#include "viewer/frmImageViewer.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// Compared verbatim with the question asked before printing.
const QString kPrintQuestion =
    "This routine prints all the images in the viewer to a DICOM printer, and several variables, as defined in the "
    "printer's conformance statement may need to be set.  As  Do you wish to continue";

class ViewerDicomButtons : public ::testing::Test {
protected:
    AppFixture f;

    frmImageViewer* viewer() { return f.app->windows.get<frmImageViewer>(); }
    // The options window whose fields every send and print reads.
    OptionsBox* options() { return f.app->windows.get<OptionsBox>(); }
    QString received() const { return f.dir.filePath("received"); }

    // The folder must exist before a storescp peer writes into it.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(received())); }

    // Images in the viewer; their SOP Instance UIDs, in viewer order.
    QStringList addImages(int count)
    {
        QStringList uids;
        for (int i = 0; i < count; ++i) {
            const QString path = f.dir.filePath(QStringLiteral("img%1.dcm").arg(i));
            // Explicit Little Endian secondary captures, each indexed by i so their UIDs differ.
            uids << peers::writeSecondaryCapture(path, peers::ImageSyntax::ExplicitLittle, i);
            EXPECT_EQ(viewer()->Viewer->Images().ReadFile(path), "");
        }
        return uids;
    }

    void storageAt(quint16 port, const QString& calledAe)
    {
        options()->StorageNode->setText("127.0.0.1");
        options()->StoragePort->setText(QString::number(port));
        options()->StorageAE->setText(calledAe);
        options()->CallingAE->setText("LOCAL");
    }

    void printerAt(quint16 port)
    {
        options()->PrintNode->setText("127.0.0.1");
        options()->PrintPort->setText(QString::number(port));
        options()->PrintAE->setText("PRINTSCP");
        options()->PrintFormat->setCurrentText("STANDARD\\2,3");
        options()->FilmSize->setCurrentText("14INx17IN");
        options()->Magnification->setCurrentText("LINEAR");
    }

    QStringList logLines()
    {
        // The log window is loaded only once something has been logged; checking first avoids
        // creating it just to read it.
        if (!f.app->windows.isLoaded("frmLog"))
            return {};
        // Empty lines are skipped so only logged messages are counted.
        return f.app->windows.get<frmLog>()->text().split('\n', Qt::SkipEmptyParts);
    }
};

}

TEST_F(ViewerDicomButtons, SendAllDeliversEveryImageToTheNodeTheOptionsNameAtTheClick)
{
    QStringList uids = addImages(5);
    uids.sort();
    ScriptedStoreScp first;
    ASSERT_EQ(first.start(), "");
    // The first send goes to the scripted peer named in the options at that moment.
    storageAt(first.port(), "SCRIPTED");
    ASSERT_TRUE(viewer()->cmdDicomSend->isEnabled());
    viewer()->cmdDicomSend->click();
    EXPECT_EQ(first.received().size(), 5);

    QString error;
    auto peer = peers::startStorescp(received(), {}, &error);
    ASSERT_TRUE(peer) << error.toStdString();
    // Retyping the options moves the next click to the storescp peer, so the node is read at each
    // click, not kept.
    storageAt(peer->port(), "STORESCP");
    viewer()->cmdDicomSend->click();

    EXPECT_EQ(peers::receivedUids(received()), uids);
    // One "Send Complete." per successful click, two in all, with no prompt.
    EXPECT_EQ(logLines().count("Send Complete."), 2) << logLines().join('\n').toStdString();
    EXPECT_TRUE(f.prompter.messages().isEmpty());
}

// The offscreen platform activates every window it shows; a window manager honours the request not to, which the
// viewer's send was walked under.
TEST_F(ViewerDicomButtons, ASendsResultLineShowsTheLogAskingNotToTakeTheKeyboard)
{
    viewer()->show();
    // With no images the send only logs "Send Complete.", which is enough to show the log window.
    viewer()->cmdDicomSend->click();

    ASSERT_EQ(logLines(), QStringList {"Send Complete."});
    auto* log = f.app->windows.get<frmLog>();
    EXPECT_TRUE(log->isVisible());
    // The log window is shown with the attribute asking not to be activated.
    EXPECT_TRUE(log->testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(ViewerDicomButtons, ARefusedImageSaysItsCodeAndSendCompleteIsNotLogged)
{
    const QStringList uids = addImages(3);
    // The second image is refused with status 5.
    ScriptedStoreScp scp({{uids[1], 5}});
    ASSERT_EQ(scp.start(), "");
    storageAt(scp.port(), "SCRIPTED");

    viewer()->cmdDicomSend->click();

    // The code is shown in a prompt; the third image is not sent, so two reach the peer.
    EXPECT_EQ(f.prompter.messages(), QStringList {"Send failed - code 5"});
    EXPECT_FALSE(logLines().contains("Send Complete."));
    EXPECT_EQ(scp.received().size(), 2);
}

TEST_F(ViewerDicomButtons, SendWithABadPortSaysCannotSend)
{
    addImages(1);
    storageAt(104, "STORESCP");
    // "1o4" is not a number, so the one-image send fails before connecting.
    options()->StoragePort->setText("1o4");

    viewer()->cmdDICOMSendOne->click();

    ASSERT_EQ(f.prompter.messages().size(), 1);
    EXPECT_TRUE(f.prompter.messages()[0].startsWith("Cannot Send.")) << f.prompter.messages()[0].toStdString();
    EXPECT_FALSE(logLines().contains("Send Complete."));
}

TEST_F(ViewerDicomButtons, PrintAsksFirstAndNoOpensNoAssociation)
{
    addImages(2);
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    printerAt(listener.serverPort());
    // The prompter answers No to the print question.
    f.prompter.answer(platform::Prompter::Answer::No);

    viewer()->cmdPrintAll->click();

    ASSERT_EQ(f.prompter.calls.size(), 1);
    EXPECT_EQ(f.prompter.calls[0].text, kPrintQuestion);
    EXPECT_EQ(f.prompter.calls[0].buttons, platform::Prompter::Buttons::YesNo);
    EXPECT_EQ(f.prompter.calls[0].icon, platform::Prompter::Icon::None);
    // No connection arrives within 200 ms, so after No no association is attempted.
    EXPECT_FALSE(listener.waitForNewConnection(200));
}

TEST_F(ViewerDicomButtons, PrintAfterYesPrintsTheViewersImagesOnTheOptionsFilm)
{
    addImages(5);
    QString error;
    auto printer = peers::startDcmprscp(f.dir.path(), &error);
    ASSERT_TRUE(printer) << error.toStdString();
    printerAt(printer->port());
    // The prompter answers Yes to the print question.
    f.prompter.answer(platform::Prompter::Answer::Yes);

    viewer()->cmdPrintAll->click();

    EXPECT_EQ(f.prompter.messages(), QStringList {kPrintQuestion}) << printer->output().toStdString();
    const std::vector<peers::PrintedFilm> films = peers::readPrintedFilms(f.dir.path());
    ASSERT_EQ(films.size(), 1u);
    EXPECT_EQ(films[0].displayFormat, "STANDARD\\2,3");
    // The printer records the film size in capitals and the magnification as BILINEAR, not as
    // typed.
    EXPECT_EQ(films[0].filmSize, "14INX17IN");
    EXPECT_EQ(films[0].magnification, "BILINEAR");
    // All five images land on the one film.
    EXPECT_EQ(films[0].images.size(), 5u);
}
