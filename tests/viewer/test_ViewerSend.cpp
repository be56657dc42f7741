/*
 * Tests SendAllImages and SendSelectedImage against real storescp peers and a ScriptedStoreScp
 * that answers chosen statuses, or aborts, for chosen SOP Instance UIDs. ViewerSendTest writes
 * secondary captures into a temporary folder, reads them into a ViewerImages list and captures
 * every log message in a Lines object, so each test can weigh the returned outcome message against
 * the log. CapturedStillSendTest instead opens a study session, captures two Test Pattern stills
 * and stores the bytes each viewer image holds, so that after every send it can prove the viewer's
 * images did not change. Results are judged by outcome.message, the log lines, and the files or
 * UIDs the peer received.
 */
#include "viewer/ops/ViewerSend.h"

#include "core/ops/Log.h"
#include "core/ops/StudySession.h"
#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include "support/DicomChecks.h"
#include "support/DicomPeers.h"
#include "support/ScriptedStoreScp.h"
#include "support/StudyStills.h"
#include "support/TestPatternStills.h"

#include <dcmtk/dcmdata/dcdeftag.h>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Keeps every logged message in arrival order, so a test can compare the whole log, including
// where "Send Complete." falls, as one list.
class Lines : public Log {
public:
    void LogMessage(const QString& text) override { lines << text; }
    QStringList lines;
};

class ViewerSendTest : public ::testing::Test {
protected:
    // The ASSERTs stop the test here if the temporary folder or the storescp output folder cannot
    // be made, before any peer is started.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(received()));
    }

    // Folder a storescp peer writes its received objects into; receivedUids and readFolder read it
    // back.
    QString received() const { return dir.filePath(QStringLiteral("received")); }

    // Adds an image of that patient to the viewer; its SOP Instance UID.
    QString addImage(const QString& patient)
    {
        // The file name and the capture's last argument both come from the count before reading,
        // so the images get distinct files (0.dcm, 1.dcm, ...) and distinct contents.
        const QString path = dir.filePath(QStringLiteral("%1.dcm").arg(images.Count()));
        const QString uid = peers::writeSecondaryCapture(path, peers::ImageSyntax::JpegBaseline, images.Count());
        EXPECT_EQ(images.ReadFile(path), QString());
        // After ReadFile the count has grown by one, and Item counts from 1, so Item(Count()) is
        // the image just read; SendAllImages logs this patient name for it.
        images.Item(images.Count())->dicom().setPatientName(patient);
        return uid;
    }

    // The port goes in as text because DicomOptions holds it as a string; the bad-port test relies
    // on this to put non-numeric text there.
    DicomOptions optionsFor(quint16 port, const QString& calledAe) const
    {
        DicomOptions options;
        options.storageNode = QStringLiteral("127.0.0.1");
        options.storagePort = QString::number(port);
        options.callingAE = QStringLiteral("LOCAL");
        options.storageAE = calledAe;
        return options;
    }

    QTemporaryDir dir;
    ViewerImages images;
    Lines log;
};

// Stills just captured from the Test Pattern, saved and held by the viewer, never read back.
class CapturedStillSendTest : public ViewerSendTest {
protected:
    // The base SetUp must run first so the temporary folder exists before stills are saved into
    // it.
    void SetUp() override
    {
        ViewerSendTest::SetUp();
        session.open(stillsStudy());
        QString error;
        // Two stills are captured and saved into the temporary folder; saved holds their paths,
        // and error says why when fewer come back.
        saved = captureTestPatternStills(session, dir.path(), 2, &error);
        ASSERT_EQ(saved.size(), 2) << error.toStdString();
        // before[n] holds the bytes of the n-th viewer image, written to beforeN.dcm, in the same
        // order expectViewerImagesUnchanged walks.
        for (const auto& image : session.viewerImages())
            before << heldImageBytes(*image, dir.filePath(QStringLiteral("before%1.dcm").arg(before.size())));
    }

    // The saved file of each received object, by SOP Instance UID.
    QString savedFileOf(const QString& uid) const
    {
        // Matches on the Media Storage SOP Instance UID in the file's meta header; an empty result
        // means no saved still holds that object, which the test asserts against.
        for (const QString& path : saved)
            if (metaText(path, DCM_MediaStorageSOPInstanceUID) == uid)
                return path;
        return {};
    }

    void expectViewerImagesUnchanged()
    {
        int n = 0;
        // Snapshots go to afterN.dcm so the beforeN.dcm files are not overwritten, and n pairs
        // each image with its own stored bytes.
        for (const auto& image : session.viewerImages()) {
            EXPECT_EQ(heldImageBytes(*image, dir.filePath(QStringLiteral("after%1.dcm").arg(n))), before[n])
                << "the viewer's image " << n + 1 << " changed";
            ++n;
        }
    }

    StudySession session;
    QStringList saved;
    QList<QByteArray> before;
};

}

// A peer that takes the syntax the still was saved in gets the saved object itself; one that takes only
// uncompressed pixels gets them decoded from a copy. Neither send changes the viewer's image.
TEST_F(CapturedStillSendTest, AStillGoesOutAsSavedAndTheViewersImageStaysAsItWas)
{
    // Three rounds: a storescp given "+xa" accepts the stills' saved compressed syntax, once for
    // all images and once for the second only; a storescp with no options leaves the send to fall
    // back to uncompressed pixels decoded from a copy.
    const struct {
        QStringList peerOptions;
        bool all;
        bool savedSyntax;
    } cases[] = {{{"+xa"}, true, true}, {{"+xa"}, false, true}, {{}, true, false}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.peerOptions.join(' ').toStdString() << (c.all ? " all" : " one"));
        // Each round gets its own folder so readFolder sees only that round's objects.
        const QString folder = dir.filePath(QStringLiteral("peer%1").arg(round++));
        ASSERT_TRUE(QDir().mkpath(folder));
        QString error;
        auto peer = peers::startStorescp(folder, c.peerOptions, &error);
        ASSERT_TRUE(peer) << error.toStdString();
        const DicomOptions options = optionsFor(peer->port(), "STORESCP");
        // The session's own image list, the same one the before bytes were taken from.
        ViewerImages& shown = session.viewerImages();

        // The one-image case sends Item(2), the second still.
        const ViewerSendOutcome outcome =
            c.all ? SendAllImages(options, shown, log) : SendSelectedImage(options, &shown.Item(2)->dicom(), log);

        EXPECT_EQ(outcome.message, "");
        const std::vector<peers::ReceivedFile> received = peers::readFolder(folder);
        // Two objects are expected when sending all, one when sending the selected still.
        ASSERT_EQ(received.size(), c.all ? 2u : 1u) << peer->output().toStdString();
        for (const peers::ReceivedFile& object : received) {
            const QString original = savedFileOf(object.sopInstanceUid);
            ASSERT_NE(original, "") << "no saved file holds " << object.sopInstanceUid.toStdString();
            if (c.savedSyntax) {
                // Saved syntax: the object must arrive as JPEG Extended with stored pixel data
                // identical to the saved file, i.e. not recompressed, and with no dataset
                // differences at all.
                EXPECT_EQ(object.transferSyntaxUid, platform::kJpegExtended);
                EXPECT_EQ(storedPixelData(object.path), storedPixelData(original));
                EXPECT_EQ(datasetDifferences(original, object.path), QStringList());
            } else {
                // Uncompressed: the peer gets Explicit VR Little Endian, and the decoded pixel
                // bytes must equal those decoded from the saved still.
                EXPECT_EQ(object.transferSyntaxUid, platform::kExplicitVrLittleEndian);
                EXPECT_EQ(peers::pixelBytes(object.path), peers::pixelBytes(original));
            }
            // In both rounds the Referenced File ID (0004,1500) and Specific Character Set
            // (0008,0005) must not differ from the saved file.
            const QStringList differences = datasetDifferences(original, object.path);
            EXPECT_FALSE(differences.contains("(0004,1500)")) << differences.join(' ').toStdString();
            EXPECT_FALSE(differences.contains("(0008,0005)")) << differences.join(' ').toStdString();
        }
        // Checked after every round, so a later send cannot alter the images either.
        expectViewerImagesUnchanged();
    }
}

namespace {

TEST_F(ViewerSendTest, SendAllStoresEveryImageOnStorescpAndLogsEachPatient)
{
    // Patient names are set in the viewer so SendAllImages has a name per image to log.
    QStringList uids {addImage("ONE^A"), addImage("TWO^B"), addImage("THREE^C")};
    // Sorted before comparing with the UIDs the peer received.
    uids.sort();
    QString error;
    auto peer = peers::startStorescp(received(), {}, &error);
    ASSERT_TRUE(peer) << error.toStdString();

    const ViewerSendOutcome outcome = SendAllImages(optionsFor(peer->port(), "STORESCP"), images, log);

    EXPECT_EQ(outcome.message, "");
    // Each image's patient name is logged in viewer order, then "Send Complete." once at the end.
    EXPECT_EQ(log.lines, QStringList({"ONE^A", "TWO^B", "THREE^C", "Send Complete."}));
    EXPECT_EQ(peers::receivedUids(received()), uids);
}

TEST_F(ViewerSendTest, SendStoresTheOneImageOnStorescp)
{
    addImage("ONE^A");
    const QString second = addImage("TWO^B");
    QString error;
    auto peer = peers::startStorescp(received(), {}, &error);
    ASSERT_TRUE(peer) << error.toStdString();

    const ViewerSendOutcome outcome =
        SendSelectedImage(optionsFor(peer->port(), "STORESCP"), &images.Item(2)->dicom(), log);

    EXPECT_EQ(outcome.message, "");
    // Sending one image logs no patient name, only "Send Complete.".
    EXPECT_EQ(log.lines, QStringList({"Send Complete."}));
    EXPECT_EQ(peers::receivedUids(received()), QStringList({second}));
}

TEST_F(ViewerSendTest, WithNoImageBothOnlyLogSendComplete)
{
    // Nothing listens on a free loopback port, yet both sends succeed and log "Send Complete.", so
    // with no image neither reaches the network.
    const DicomOptions options = optionsFor(peers::freeLoopbackPort(), "STORESCP");
    EXPECT_EQ(SendSelectedImage(options, nullptr, log).message, "");
    EXPECT_EQ(SendAllImages(options, images, log).message, "");
    EXPECT_EQ(log.lines, QStringList({"Send Complete.", "Send Complete."}));
}

TEST_F(ViewerSendTest, ARefusalStopsSendAllWithItsCodeAndNoSendComplete)
{
    const struct {
        quint16 status;
        QString message;
    } cases[] = {{5, "Send failed - code 5"}, {0xA700, "Send failed - code 42752"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Clearing the list and the log gives each case three fresh images and a clean log.
        images.Clear();
        log.lines.clear();
        addImage("ONE^A");
        const QString second = addImage("TWO^B");
        addImage("THREE^C");
        // The scripted peer answers the second image with the case's status and, by default,
        // accepts the rest.
        ScriptedStoreScp scp({{second, c.status}});
        ASSERT_EQ(scp.start(), "");

        const ViewerSendOutcome outcome = SendAllImages(optionsFor(scp.port(), "SCRIPTED"), images, log);

        EXPECT_EQ(outcome.message, c.message);
        // The name is logged before each image goes out, so the log ends at the refused TWO^B and
        // "Send Complete." never appears.
        EXPECT_EQ(log.lines, QStringList({"ONE^A", "TWO^B"}));
        // Two received means the refused image reached the peer but the third was never sent.
        EXPECT_EQ(scp.received().size(), 2) << "the third image was sent";
    }
}

// Reading declares UTF-8 for a file without a character set, and the image list links the image to its row by a
// directory attribute: neither leaves the station.
TEST_F(ViewerSendTest, AnImageReadFromDiskGoesOutWithTheAttributesOfItsFileOnly)
{
    const QString path = dir.filePath(QStringLiteral("disk.dcm"));
    ASSERT_NE(peers::writeSecondaryCapture(path, peers::ImageSyntax::JpegBaseline), "");
    ASSERT_EQ(images.ReadFile(path), "");
    // A Referenced File ID is added to the viewer's copy only, as the image list does; the file on
    // disk keeps none.
    ASSERT_TRUE(images.Item(1)->dicom().add(0x0004, 0x1500, QStringLiteral("disk.dcm")).ok());
    QString error;
    auto peer = peers::startStorescp(received(), {"+xa"}, &error);
    ASSERT_TRUE(peer) << error.toStdString();

    EXPECT_EQ(SendSelectedImage(optionsFor(peer->port(), "STORESCP"), &images.Item(1)->dicom(), log).message, "");

    const std::vector<peers::ReceivedFile> sent = peers::readFolder(received());
    ASSERT_EQ(sent.size(), 1u);
    // The sent object must match the file exactly, so the added directory attribute and any
    // character set added on reading are left out.
    EXPECT_EQ(datasetDifferences(path, sent[0].path), QStringList());
    // "+xa" lets the peer take the file's JPEG syntax, so the pixel data goes out as stored.
    EXPECT_EQ(storedPixelData(sent[0].path), storedPixelData(path));
}

TEST_F(ViewerSendTest, APeerAbortingSendAllEndsItWithoutAnotherAssociation)
{
    addImage("ONE^A");
    const QString second = addImage("TWO^B");
    addImage("THREE^C");
    // The scripted peer aborts the association when the second image arrives.
    ScriptedStoreScp scp({{second, ScriptedStoreScp::kAbort}});
    ASSERT_EQ(scp.start(), "");

    const ViewerSendOutcome outcome = SendAllImages(optionsFor(scp.port(), "SCRIPTED"), images, log);

    // An abort during send-all is reported in the log, not in the returned message.
    EXPECT_EQ(outcome.message, "");
    // Four lines: the two names, "Cannot Send", and one more line that is not checked here.
    ASSERT_EQ(log.lines.size(), 4) << log.lines.join('\n').toStdString();
    EXPECT_EQ(log.lines.mid(0, 3), QStringList({"ONE^A", "TWO^B", "Cannot Send"}));
    EXPECT_EQ(scp.received().size(), 1);
    // One association means send-all stops after the abort instead of reconnecting for the third
    // image.
    EXPECT_EQ(scp.associations(), 1) << "an association was opened after the abort";
}

TEST_F(ViewerSendTest, StoredWarningsCountAsStoredAndARefusedOneImageSaysItsCode)
{
    const struct {
        quint16 status;
        QString message;
        QStringList lines;
    } cases[] = {{0xB000, "", {"Send Complete."}}, {0xB007, "", {"Send Complete."}},
        {0xC000, "Send failed - code 49152", {}}};
    // One image is reused; each case starts its own scripted peer and clears the log.
    const QString uid = addImage("ONE^A");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        log.lines.clear();
        ScriptedStoreScp scp({{uid, c.status}});
        ASSERT_EQ(scp.start(), "");

        const ViewerSendOutcome outcome =
            SendSelectedImage(optionsFor(scp.port(), "SCRIPTED"), &images.Item(1)->dicom(), log);

        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(log.lines, c.lines);
    }
}

TEST_F(ViewerSendTest, ABadPortOrANodeNobodyAnswersIsCannotSendWithoutSendComplete)
{
    addImage("ONE^A");
    const struct {
        QString port;
        QString reason;
    } cases[] = {{"10a4", "port"}, {QString::number(peers::freeLoopbackPort()), "Cannot connect"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        log.lines.clear();
        // optionsFor fills node and AE titles; the port text is then replaced by the case's.
        DicomOptions options = optionsFor(0, "STORESCP");
        options.storagePort = c.port;

        // Sending one image returns the failure as a "Cannot Send." message and logs nothing.
        const QString one = SendSelectedImage(options, &images.Item(1)->dicom(), log).message;
        EXPECT_TRUE(one.startsWith("Cannot Send.")) << one.toStdString();
        EXPECT_TRUE(one.contains(c.reason)) << one.toStdString();
        EXPECT_TRUE(log.lines.isEmpty());

        // Sending all returns an empty message and puts the failure in the log instead: the name,
        // "Cannot Send", then a line carrying the reason.
        EXPECT_EQ(SendAllImages(options, images, log).message, "");
        ASSERT_EQ(log.lines.size(), 3) << log.lines.join('\n').toStdString();
        EXPECT_EQ(log.lines.mid(0, 2), QStringList({"ONE^A", "Cannot Send"}));
        EXPECT_TRUE(log.lines[2].contains(c.reason)) << log.lines[2].toStdString();
    }
}

}
