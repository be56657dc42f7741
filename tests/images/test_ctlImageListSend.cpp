/*
 * Tests the transaction editor's image list: opening its rows in the image viewer or clip player,
 * and sending them to a DICOM storage node. The ListOpenSend fixture signs in and starts a new
 * transaction numbered "88" with image number "0". Each test writes DICOM files and pictures into
 * its own temporary folder and adds "New" rows that point there. Sends are driven through the
 * options box's storage fields and the list's send button. Results are read from the log window's
 * lines, from the files a storescp peer writes into the "received" subfolder, or from the UIDs a
 * ScriptedStoreScp records.
 */
#include "core/OptionsBox.h"
#include "core/frmLog.h"
#include "core/frmTransaction.h"
#include "images/ctlImageList.h"
#include "platform/DicomImage.h"
#include "support/ClipFixture.h"
#include "support/Dates.h"
#include "support/DicomPeers.h"
#include "support/QtPrint.h"
#include "support/ScriptedStoreScp.h"
#include "support/SignedInFixture.h"
#include "viewer/MediaPlayerControl.h"
#include "viewer/frmImageViewer.h"
#include "viewer/frmVideo.h"
#include "viewer/ops/ViewerImage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Hashes the whole content with SHA-256 and returns an empty array when the file cannot be opened.
// The send tests use it to show that a failed send leaves a source file byte for byte as it was.
QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The image list of the open study, its files in a folder of the test's own, and the storage node it sends to.
// Nothing here needs the server database: one database kind is enough.
class ListOpenSend : public SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // A fatal failure in the base setup means there is no usable signed-in app, so nothing
        // below may touch it.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(files.isValid());
        // storescp writes what it receives into this folder, so the folder must exist before any
        // peer starts.
        ASSERT_TRUE(QDir().mkpath(received()));
        // Image number "0" is the starting point for the picture tests, which expect 2 after one
        // send and 4 after two; "88" is the accession the sent pictures must carry.
        editor().NewTransaction();
        editor().txtTransNo->setText("88");
        editor().txtTransDate->setText(shownDate(2024, 3, 15));
        editor().txtImgNum->setText("0");
    }

    frmTransaction& editor() { return *app().windows.get<frmTransaction>(); }
    ctlImageList& list() { return *qobject_cast<ctlImageList*>(editor().ctlImageList1.data()); }
    frmImageViewer& viewer() { return *app().windows.get<frmImageViewer>(); }
    ViewerImages& viewerImages() { return app().session().viewerImages(); }

    QString path(const QString& name) const { return files.filePath(name); }
    QString received() const { return files.filePath("received"); }

    // A "New" row for a file in the test's folder.
    void addRow(const QString& type, const QString& name)
    {
        // Every row made here is a "New" row whose folder is the test's own, so the list reads the
        // file straight from that folder.
        list().GrdFilesAddImage("New", type, "localtemp", "", files.path(), name, "");
    }
    // A DICOM file and its row; returns its SOP Instance UID.
    QString addImage(const QString& name)
    {
        // The number passed is derived from the name, so files with different names are not all
        // written with the same value, and the same name gives the same number within a run.
        const QString uid =
            peers::writeSecondaryCapture(path(name), peers::ImageSyntax::ExplicitLittle, int(qHash(name) % 1000));
        // EXPECT rather than ASSERT: the row is still added, so the test goes on and reports its
        // own checks too.
        EXPECT_FALSE(uid.isEmpty()) << name.toStdString();
        addRow("Image", name);
        return uid;
    }
    void writePicture(const QString& name, const char* format, QColor colour)
    {
        // The 40 pixel width is what the send and open tests check on the resulting images.
        QImage picture(40, 30, QImage::Format_RGB888);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(path(name), format)) << name.toStdString();
    }
    // Pictures as stored rows (Type from the extension, in its letters) and as new rows.
    void addPictures()
    {
        // The stored picture is placed under server/images/US, the same server path, folder and
        // subfolder the "Saved" row below names, so the list can find it the way it finds saved
        // files.
        ASSERT_TRUE(QDir().mkpath(files.filePath("server/images/US")));
        QImage picture(40, 30, QImage::Format_RGB888);
        picture.fill(Qt::green);
        ASSERT_TRUE(picture.save(files.filePath("server/images/US/photo.jpg"), "JPG"));
        list().GrdFilesAddImage("Saved", "jpg", files.filePath("server"), "images", "US", "photo.jpg", "7");
        writePicture("scan.bmp", "BMP", Qt::blue);
        addRow("BMP", "scan.bmp");
    }

    // portText, when given, is typed instead of the port number, so tests can enter text such as
    // "abc" or "1o4". The calling AE "LOCAL" is what the log's "Sending to" line shows.
    void sendTo(quint16 port, const QString& calledAe = "STORESCP", const QString& portText = {})
    {
        auto* options = app().windows.get<OptionsBox>();
        options->StorageNode->setText("127.0.0.1");
        options->StoragePort->setText(portText.isEmpty() ? QString::number(port) : portText);
        options->StorageAE->setText(calledAe);
        options->CallingAE->setText("LOCAL");
        list().cmdSendToPACS->click();
    }

    // On a failed start the error is recorded as a non-fatal failure and a null pointer is
    // returned, so each caller follows with ASSERT_TRUE(peer).
    std::unique_ptr<peers::PeerProcess> storescp(const QStringList& options = {})
    {
        QString error;
        auto peer = peers::startStorescp(received(), options, &error);
        EXPECT_TRUE(peer) << error.toStdString();
        return peer;
    }

    // The log window's lines, without the empty one a fresh log starts with.
    QStringList logLines()
    {
        // An unloaded log window means nothing has been logged yet, so an empty list is returned.
        if (!app().windows.isLoaded("frmLog"))
            return {};
        return app().windows.get<frmLog>()->text().split('\n', Qt::SkipEmptyParts);
    }

    // Closing the log window drops its text.
    void clearLog()
    {
        // The looping tests call this before each case, so each case's checks see only the lines
        // that case produced.
        if (app().windows.isLoaded("frmLog"))
            app().windows.get<frmLog>()->close();
    }

    // Flattens every cell, row by row. Comparing the result before and after an action catches any
    // row that was added or removed and any cell that was changed.
    QStringList rows()
    {
        QStringList cells;
        for (int r = 0; r < list().rowCount(); ++r)
            for (int c = 0; c < ctlImageList::ColumnCount; ++c)
                cells << list().cell(r, ctlImageList::Column(c));
        return cells;
    }

    QTemporaryDir files;
};

// Lets the received UIDs be compared without depending on the order in which the images were
// added.
QStringList sorted(QStringList uids)
{
    uids.sort();
    return uids;
}

}

// With no rows, neither button may log, open a viewer or player, or prompt the user.
TEST_P(ListOpenSend, AnEmptyListNeitherOpensNorSends)
{
    list().cmdOpenImage->click();
    list().cmdSendToPACS->click();
    EXPECT_FALSE(app().windows.isLoaded("frmLog"));
    EXPECT_FALSE(app().windows.isLoaded("frmImageViewer"));
    EXPECT_FALSE(app().windows.isLoaded("frmVideo"));
    EXPECT_TRUE(prompter().messages().isEmpty());
}

TEST_P(ListOpenSend, TheStudysFilesArriveWholeWithTheirUids)
{
    const QStringList uids {addImage("a.dcm"), addImage("b.dcm"), addImage("c.dcm")};
    auto peer = storescp();
    ASSERT_TRUE(peer);

    sendTo(peer->port());

    // The first log line gives the node, port, calling AE and called AE in that order, separated
    // by " | ".
    const QString target = QString("Sending to: 127.0.0.1 | %1 | LOCAL | STORESCP").arg(peer->port());
    EXPECT_EQ(logLines(), (QStringList {target, "Send Complete."}));
    const std::vector<peers::ReceivedFile> arrived = peers::readFolder(received());
    ASSERT_EQ(arrived.size(), 3u);
    EXPECT_EQ(peers::receivedUids(received()), sorted(uids));
    for (const peers::ReceivedFile& file : arrived) {
        // Each received file is matched back to its source by the index of its SOP Instance UID,
        // because the names in the received folder are not the source names.
        const QString name = QStringList {"a.dcm", "b.dcm", "c.dcm"}.at(uids.indexOf(file.sopInstanceUid));
        EXPECT_EQ(peers::pixelBytes(file.path), peers::pixelBytes(path(name))) << name.toStdString();
    }
}

TEST_P(ListOpenSend, TheOptionsOfTheMomentTheSendStartsAreUsedAsTyped)
{
    addImage("a.dcm");
    auto peer = storescp();
    ASSERT_TRUE(peer);
    auto* options = app().windows.get<OptionsBox>();
    options->StorageNode->setText("127.0.0.1");
    // The port is typed with a leading space. The log repeats it as typed (two spaces after the
    // bar), and the send still succeeds.
    options->StoragePort->setText(QString(" %1").arg(peer->port()));
    options->StorageAE->setText("STORESCP");
    options->CallingAE->setText("WARD3");

    list().cmdSendToPACS->click();

    EXPECT_EQ(logLines(),
        (QStringList {QString("Sending to: 127.0.0.1 |  %1 | WARD3 | STORESCP").arg(peer->port()), "Send Complete."}));
    EXPECT_EQ(peers::readFolder(received()).size(), 1u);
}

// A Video row and a row typed "DCM" are both left out, even though IMG.DCM is valid DICOM. The log
// still ends "Send Complete." with nothing received.
TEST_P(ListOpenSend, ClipsAndRowsOfOtherTypesAreNotSent)
{
    ASSERT_TRUE(QFile(path("clip.avi")).open(QIODevice::WriteOnly));
    addRow("Video", "clip.avi");
    peers::writeSecondaryCapture(path("IMG.DCM"), peers::ImageSyntax::ExplicitLittle);
    addRow("DCM", "IMG.DCM");
    auto peer = storescp();
    ASSERT_TRUE(peer);

    sendTo(peer->port());

    EXPECT_EQ(logLines(),
        (QStringList {QString("Sending to: 127.0.0.1 | %1 | LOCAL | STORESCP").arg(peer->port()), "Send Complete."}));
    EXPECT_TRUE(peers::readFolder(received()).empty());
}

TEST_P(ListOpenSend, StoredFilesNamedElsewhereAreSentAsTheImagesTheyAre)
{
    // Imported from a disc or another system, then saved: an upper-case extension, a UID as the name.
    const QString server = files.filePath("server");
    // The stored rows come from pacs.tblFile through LoadImages. Each file sits under
    // server/images/US/88, matching the server_folder and filedir columns of its record.
    ASSERT_TRUE(QDir().mkpath(server + "/images/US/88"));
    QStringList uids;
    for (const QString name : {"IMG.DCM", "1.2.840.5.dcm"}) {
        uids << peers::writeSecondaryCapture(server + "/images/US/88/" + name, peers::ImageSyntax::ExplicitLittle);
        ASSERT_TRUE(db().exec("INSERT INTO pacs.tblFile (trans_no, server_name, server_folder, filedir, filename, "
                              "compname, user_id) VALUES ('88', ?, 'images/US', '88', ?, 'PC', '1001')",
                              {server, name})
                        .ok());
    }
    list().LoadImages();
    auto peer = storescp();
    ASSERT_TRUE(peer);

    sendTo(peer->port());

    EXPECT_EQ(logLines().last(), "Send Complete.");
    EXPECT_EQ(peers::receivedUids(received()), sorted(uids));
}

// Each send converts the two pictures afresh. The image number advances by two per send, and every
// copy gets its own instance UID.
TEST_P(ListOpenSend, PicturesAreSentAsNewImagesOfTheStudyAtEverySend)
{
    addPictures();
    const QStringList before = rows();
    const QStringList folderBefore = QDir(files.path()).entryList(QDir::Files);
    auto peer = storescp();
    ASSERT_TRUE(peer);

    sendTo(peer->port());
    EXPECT_EQ(logLines().last(), "Send Complete.");
    EXPECT_EQ(editor().txtImgNum->text(), "2");
    sendTo(peer->port());
    EXPECT_EQ(logLines().last(), "Send Complete.");
    EXPECT_EQ(editor().txtImgNum->text(), "4");

    const std::vector<peers::ReceivedFile> arrived = peers::readFolder(received());
    ASSERT_EQ(arrived.size(), 4u);
    QStringList uids, numbers;
    for (const peers::ReceivedFile& file : arrived) {
        platform::DicomImage image;
        ASSERT_TRUE(image.read(file.path).ok());
        uids << image.instanceUid();
        // (0020,0013) is the instance number; the four copies must be numbered 1 to 4 across the
        // two sends.
        numbers << image.item(0x0020, 0x0013).text();
        EXPECT_EQ(image.studyUid(), editor().txtStudyUID->text());
        // (0008,0016) is the SOP Class UID and (0008,0050) the accession number, which must be the
        // transaction number "88".
        EXPECT_EQ(image.item(0x0008, 0x0016).text(), platform::kSecondaryCaptureImageStorage);
        EXPECT_EQ(image.item(0x0008, 0x0050).text(), "88");
        EXPECT_EQ(image.width(), 40);
    }
    // Four distinct UIDs remaining after duplicates are dropped shows that no send reused a UID.
    uids.removeDuplicates();
    EXPECT_EQ(uids.size(), 4);
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList {"1", "2", "3", "4"}));

    // Converted in memory only: no file, no row, no viewer image.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), folderBefore);
    EXPECT_EQ(rows(), before);
    EXPECT_FALSE(app().windows.isLoaded("frmImageViewer"));
}

TEST_P(ListOpenSend, AMissingFileIsLoggedAndTheOthersAreSent)
{
    const QString a = addImage("a.dcm");
    addRow("Image", "gone.dcm");
    addRow("jpg", "gone.jpg");
    const QString c = addImage("c.dcm");
    auto peer = storescp();
    ASSERT_TRUE(peer);

    sendTo(peer->port());

    // mid(1) skips the "Sending to" line. Missing files are logged as "Cant read/access", and the
    // count covers all four rows.
    EXPECT_EQ(logLines().mid(1),
        (QStringList {"Cant read/access " + path("gone.dcm"), "Cant read/access " + path("gone.jpg"),
            "Send incomplete: 2 of 4 images not stored."}));
    EXPECT_EQ(peers::receivedUids(received()), sorted({a, c}));
    // The missing picture spends no image number, so the number stays "0".
    EXPECT_EQ(editor().txtImgNum->text(), "0");
}

// Files that exist but cannot be parsed are logged as "Not stored: <path> - <reason>", unlike
// missing ones.
TEST_P(ListOpenSend, AFileTheToolkitCannotReadIsNamedAndTheOthersAreSent)
{
    const QString a = addImage("a.dcm");
    QFile damaged(path("damaged.dcm"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("no DICOM in here");
    damaged.close();
    addRow("Image", "damaged.dcm");
    QFile notAPicture(path("broken.bmp"));
    ASSERT_TRUE(notAPicture.open(QIODevice::WriteOnly));
    notAPicture.write("BM and nothing more");
    notAPicture.close();
    addRow("BMP", "broken.bmp");
    auto peer = storescp();
    ASSERT_TRUE(peer);

    sendTo(peer->port());

    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[1].startsWith("Not stored: " + path("damaged.dcm") + " - ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("Not stored: " + path("broken.bmp") + " - ")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "Send incomplete: 2 of 3 images not stored.");
    EXPECT_EQ(peers::receivedUids(received()), QStringList {a});
}

TEST_P(ListOpenSend, EveryStatusIsExaminedAndAFailureNamesTheFileAndItsCode)
{
    const struct {
        quint16 status;
        bool stored;
    } cases[] = {{0x0000, true}, {0xB000, true}, {0xB007, true}, {0xA700, false}, {0xC000, false}};
    addImage("a.dcm");
    const QString b = addImage("b.dcm");
    addPictures();
    for (const auto& c : cases) {
        // Formats the status as 0x plus four lower-case hex digits, so 0xA700 becomes "0xa700",
        // and the failure line must contain that exact text.
        const QString code = QString("0x%1").arg(c.status, 4, 16, QLatin1Char('0'));
        SCOPED_TRACE(code.toStdString());
        clearLog();
        // A fresh scripted node for each case answers b.dcm's UID with that case's status and the
        // other images normally.
        ScriptedStoreScp scp({{b, c.status}});
        ASSERT_EQ(scp.start(), "");

        sendTo(scp.port(), "SCRIPTED");

        const QStringList lines = logLines();
        // All four images (two DICOM files, two pictures) reach the node in every case, because a
        // failure status is sent back after the image has arrived.
        EXPECT_EQ(scp.received().size(), 4);
        if (c.stored) {
            EXPECT_EQ(lines.mid(1), QStringList {"Send Complete."});
            continue;
        }
        ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[1].startsWith("Not stored: " + path("b.dcm") + " - ")) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains(code)) << lines[1].toStdString();
        EXPECT_EQ(lines[2], "Send incomplete: 1 of 4 images not stored.");
    }
}

TEST_P(ListOpenSend, ANodeThatDropsTheAssociationOnOneImageStillGetsTheRestAndTheLogNamesIt)
{
    addImage("a.dcm");
    const QString b = addImage("b.dcm");
    addImage("c.dcm");
    addPictures();
    // The scripted node aborts the association when b.dcm arrives. The other four images still
    // arrive, and only b.dcm is logged as not stored.
    ScriptedStoreScp scp({{b, ScriptedStoreScp::kAbort}});
    ASSERT_EQ(scp.start(), "");

    sendTo(scp.port(), "SCRIPTED");

    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[1].startsWith("Not stored: " + path("b.dcm") + " - The association with the node"))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], "Send incomplete: 1 of 5 images not stored.");
    EXPECT_EQ(scp.received().size(), 4);
    EXPECT_FALSE(scp.received().contains(b));
}

TEST_P(ListOpenSend, AnUnreachableNodeStoresNothingLosesNothingAndTheLogSaysWhy)
{
    const struct {
        const char* name;
        const char* calledAe;
        const char* portText; // typed instead of the node's port
        bool refusingNode;
        const char* errorPart;
    } cases[] = {
        {"nobody listens", "STORESCP", "", false, "Cannot connect to the node"},
        {"refusing node", "STORESCP", "", true, "refused the association"},
        {"port not a number", "STORESCP", "1o4", false, "\"1o4\" is not a number"},
        {"empty called AE", "", "", false, "called AE title is empty"},
    };
    addImage("a.dcm");
    addImage("b.dcm");
    const QStringList before = rows();
    const QByteArray a = digest(path("a.dcm"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        std::unique_ptr<peers::PeerProcess> peer;
        // A free loopback port has no listener, which gives the "nobody listens" case. The
        // refusing case replaces it with a storescp started with --refuse.
        quint16 port = peers::freeLoopbackPort();
        if (c.refusingNode) {
            peer = storescp({"--refuse"});
            ASSERT_TRUE(peer);
            port = peer->port();
        }

        sendTo(port, c.calledAe, c.portText);

        const QStringList lines = logLines();
        // Expected lines: "Sending to", one "Not sent" line per file, "Cannot Send." with the
        // reason, then the count.
        ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
        EXPECT_EQ(lines[1], "Not stored: " + path("a.dcm") + " - Not sent: no association with the node.");
        EXPECT_EQ(lines[2], "Not stored: " + path("b.dcm") + " - Not sent: no association with the node.");
        EXPECT_TRUE(lines[3].startsWith("Cannot Send.")) << lines[3].toStdString();
        EXPECT_TRUE(lines[3].contains(c.errorPart)) << lines[3].toStdString();
        EXPECT_EQ(lines[4], "Send incomplete: 2 of 2 images not stored.");
        // A failed connection must leave the rows, the source file and the received folder
        // untouched.
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(digest(path("a.dcm")), a);
        EXPECT_TRUE(peers::readFolder(received()).empty());
    }
}

TEST_P(ListOpenSend, ANodeThatNeverAnswersEndsTheSendWithAMessage)
{
    addImage("a.dcm");
    // The kernel completes the connection, but nobody reads the association request.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));

    sendTo(silent.serverPort());

    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[1], "Not stored: " + path("a.dcm") + " - Not sent: no association with the node.");
    EXPECT_TRUE(lines[2].startsWith("Cannot Send.")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "Send incomplete: 1 of 1 images not stored.");
}

TEST_P(ListOpenSend, AnUnusableNodeSpendsNoImageNumber)
{
    addPictures();
    // The port "abc" makes the node unusable before any picture is converted, and the image number
    // must stay "0".
    sendTo(0, "STORESCP", "abc");
    EXPECT_EQ(logLines().last(), "Send incomplete: 2 of 2 images not stored.");
    EXPECT_EQ(editor().txtImgNum->text(), "0");
}

TEST_P(ListOpenSend, OpenLoadsEveryImageAndPictureInListOrderOnce)
{
    addImage("a.dcm");
    ASSERT_TRUE(QFile(path("clip.avi")).open(QIODevice::WriteOnly));
    addRow("Video", "clip.avi");
    addPictures();
    addImage("c.dcm");
    addRow("DCM", "other.DCM");
    // Row 3 is scan.bmp. Opening still loads every image and picture row in list order, so the
    // selection does not limit what is opened.
    list().grdFiles->selectRow(3);

    list().cmdOpenImage->click();

    EXPECT_TRUE(viewer().isVisible());
    // Four images: a.dcm, photo.jpg, scan.bmp and c.dcm. The clip row and the "DCM" row are
    // skipped without any message. The viewer's items are numbered from 1.
    ASSERT_EQ(viewerImages().Count(), 4);
    EXPECT_EQ(viewerImages().Item(1)->path(), path("a.dcm"));
    // Item (0004,1500) holds the source file name, which is how converted pictures are told apart
    // here.
    EXPECT_EQ(viewerImages().Item(1)->dicom().item(0x0004, 0x1500).text(), "a.dcm");
    EXPECT_EQ(viewerImages().Item(2)->dicom().item(0x0004, 0x1500).text(), "photo.jpg");
    EXPECT_EQ(viewerImages().Item(3)->dicom().item(0x0004, 0x1500).text(), "scan.bmp");
    EXPECT_EQ(viewerImages().Item(4)->path(), path("c.dcm"));
    EXPECT_EQ(viewerImages().Item(3)->width(), 40);
    EXPECT_FALSE(app().windows.isLoaded("frmVideo"));
    EXPECT_TRUE(prompter().messages().isEmpty());

    list().grdFiles->selectRow(0);
    list().cmdOpenImage->click();
    // A second open, with another row selected, adds no duplicates.
    EXPECT_EQ(viewerImages().Count(), 4);

    // Closed, the viewer drops its images; the next open loads the list afresh.
    viewer().close();
    list().cmdOpenImage->click();
    EXPECT_EQ(viewerImages().Count(), 4);
}

TEST_P(ListOpenSend, OpenBringsTheViewerForwardWithTheKeyboardEachTime)
{
    addImage("a.dcm");
    // The transaction window is shown so that it can be active. On the first pass the viewer is
    // hidden; on the second it is already on screen.
    app().windows.show("frmTransaction");
    for (int open = 1; open <= 2; ++open) {
        SCOPED_TRACE(open == 1 ? "hidden viewer" : "viewer on screen");
        editor().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor()));
        list().cmdOpenImage->click();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&viewer()));
        EXPECT_EQ(viewerImages().Count(), 1);
    }
}

TEST_P(ListOpenSend, OpenAddsToTheImagesTheHiddenViewerAlreadyHoldsButNoImageTwice)
{
    addImage("a.dcm");
    addImage("b.dcm");
    // The captured still is held already; its stored copy is the same image.
    ASSERT_EQ(viewerImages().ReadFile(path("a.dcm")), "");
    list().cmdOpenImage->click();
    EXPECT_EQ(viewerImages().Count(), 2);
    list().cmdOpenImage->click();
    EXPECT_EQ(viewerImages().Count(), 2);
}

TEST_P(ListOpenSend, OpenSaysWhichFilesCannotBeReadAndLoadsTheOthers)
{
    addImage("a.dcm");
    addRow("Image", "gone.dcm");
    QFile damaged(path("damaged.dcm"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("no DICOM in here");
    damaged.close();
    addRow("Image", "damaged.dcm");
    addRow("JPG", "gone.jpg");
    addImage("c.dcm");

    list().cmdOpenImage->click();

    const QStringList messages = prompter().messages();
    ASSERT_EQ(messages.size(), 3) << messages.join('\n').toStdString();
    EXPECT_EQ(messages[0], "Cant read/access " + path("gone.dcm"));
    // An unreadable file's message adds ": " and a reason after the path, and the path appears
    // only once. Missing files get the plain message.
    EXPECT_TRUE(messages[1].startsWith("Cant read/access " + path("damaged.dcm") + ": ")) << messages[1].toStdString();
    EXPECT_EQ(messages[1].count(path("damaged.dcm")), 1) << messages[1].toStdString();
    EXPECT_EQ(messages[2], "Cant read/access " + path("gone.jpg"));
    ASSERT_EQ(viewerImages().Count(), 2);
    EXPECT_EQ(viewerImages().Item(2)->path(), path("c.dcm"));
    EXPECT_TRUE(viewer().isVisible());
}

TEST_P(ListOpenSend, AClipRowPlaysThatClipOnly)
{
    addImage("a.dcm");
    ASSERT_EQ(recordTestClip(path("first.avi"), 500, 160, 120), "");
    ASSERT_EQ(recordTestClip(path("second.avi"), 500, 160, 120), "");
    addRow("Video", "first.avi");
    // The lower-case "video" type is still taken as a clip row.
    addRow("video", "second.avi");

    list().grdFiles->selectRow(2);
    // A double-click on the second clip's row plays that clip alone and does not load the image
    // viewer.
    emit list().grdFiles->cellDoubleClicked(2, 1);

    auto* video = app().windows.get<frmVideo>();
    EXPECT_TRUE(video->isVisible());
    EXPECT_EQ(video->Video->filename(), path("second.avi"));
    EXPECT_FALSE(app().windows.isLoaded("frmImageViewer"));

    list().grdFiles->selectRow(1);
    // With a clip row selected, Open plays that clip instead of loading images.
    list().cmdOpenImage->click();
    EXPECT_EQ(video->Video->filename(), path("first.avi"));
}

TEST_P(ListOpenSend, ADoubleClickOnAnImageRowOpensTheViewer)
{
    addImage("a.dcm");
    list().grdFiles->selectRow(0);
    // A double-click on an image row opens the viewer with that row's image.
    emit list().grdFiles->cellDoubleClicked(0, 2);
    EXPECT_TRUE(viewer().isVisible());
    EXPECT_EQ(viewerImages().Count(), 1);
}

// A single instantiation runs every test against SQLite, named through dbKindName.
INSTANTIATE_TEST_SUITE_P(Sqlite, ListOpenSend, ::testing::Values(platform::DbConfig::Kind::Sqlite), dbKindName);
