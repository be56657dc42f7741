/*
 * Tests StorageScu::send against two kinds of node: a storescp process started by
 * peers::startStorescp, and an in-process ScriptedStoreScp whose answer to each SOP Instance UID
 * the test sets. Each test writes images into the fixture's temporary folder and sends them. It
 * checks the StoreResult, with one item per input in input order carrying outcome, status,
 * description and UID, and what the node received. The cases cover per-file transfer syntaxes and
 * decompression, images in memory, more SOP classes than one association takes, unreadable and
 * refused files, status codes, lost associations, timeouts, refused associations and invalid node
 * settings.
 */
#include "platform/StorageScu.h"

#include "platform/DicomImage.h"

#include "support/DicomPeers.h"
#include "support/DicomVariants.h"
#include "support/ScriptedStoreScp.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using platform::DicomNode;
using platform::DicomTimeouts;
using platform::StorageScu;
using platform::StoreOutcome;
using platform::StoreResult;

namespace {

// Builds a loopback node at the given port, with LOCAL as the third field and calledAe as the
// called title. Scripted tests pass SCRIPTED, and one test passes a wrong title.
DicomNode nodeAt(quint16 port, const QString& calledAe = QStringLiteral("STORESCP"))
{
    return {QStringLiteral("127.0.0.1"), QString::number(port), QStringLiteral("LOCAL"), calledAe};
}

class StorageScuTest : public ::testing::Test {
protected:
    // storescp writes what it receives into this subfolder, and readFolder lists it.
    QString received() const { return dir.filePath(QStringLiteral("received")); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(received()));
    }

    // A file of the send list; its SOP Instance UID is remembered in uids.
    QString image(const QString& name, peers::ImageSyntax syntax = peers::ImageSyntax::ExplicitLittle)
    {
        // Passes the number of images written so far. The UID is appended even if empty, so
        // uids[i] stays the i-th image this fixture wrote.
        const QString path = dir.filePath(name);
        const QString uid = peers::writeSecondaryCapture(path, syntax, static_cast<int>(uids.size()));
        EXPECT_FALSE(uid.isEmpty()) << "cannot write " << path.toStdString();
        uids.append(uid);
        return path;
    }

    std::unique_ptr<peers::PeerProcess> storescp(const QStringList& options = {})
    {
        QString error;
        // A failed start is recorded as a test failure and gives null, so callers ASSERT on it
        // before use.
        auto peer = peers::startStorescp(received(), options, &error);
        EXPECT_TRUE(peer) << error.toStdString();
        return peer;
    }

    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // An uncompressed 8-bit image of the variants, and the same image deflated.
    static QByteArray goodBytes() { return variant(QLatin1String(UID_LittleEndianExplicitTransferSyntax)); }
    static QByteArray deflated() { return variant(QLatin1String(UID_DeflatedExplicitVRLittleEndianTransferSyntax)); }
    // Finds the good variant named mono8_ followed by the transfer syntax UID, or returns an empty
    // array when none matches.
    static QByteArray variant(const QString& syntax)
    {
        for (const auto& good : variants::goodFiles())
            if (good.name == QStringLiteral("mono8_") + syntax)
                return good.bytes;
        return {};
    }

    // Each test gets its own folder, removed with the fixture.
    QTemporaryDir dir;
    QStringList uids;
};

TEST_F(StorageScuTest, EveryFileArrivesWholeWithItsUidsAndOwnSyntax)
{
    // Four files in three syntaxes. +xa makes storescp accept the syntaxes as proposed, so the
    // JPEG file must arrive still as JPEG.
    const QStringList files {image("a.dcm"), image("b.dcm", peers::ImageSyntax::ImplicitLittle),
        image("c.dcm", peers::ImageSyntax::JpegBaseline), image("d.dcm")};
    auto peer = storescp({QStringLiteral("+xa")});
    ASSERT_TRUE(peer);

    std::vector<int> progressed;
    // The callback receives each file's index in order, together with its item, whose name must be
    // the path that was sent.
    const StoreResult result = StorageScu(nodeAt(peer->port())).send(files, [&](int index, const auto& item) {
        progressed.push_back(index);
        EXPECT_EQ(item.name, files[index]);
    });

    EXPECT_TRUE(result.allStored()) << result.error.toStdString();
    EXPECT_EQ(progressed, (std::vector<int> {0, 1, 2, 3}));
    ASSERT_EQ(result.items.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(result.items[i].outcome, StoreOutcome::Stored) << result.items[i].description.toStdString();
        EXPECT_EQ(result.items[i].sopInstanceUid, uids[i]);
    }

    const auto arrived = peers::readFolder(received());
    ASSERT_EQ(arrived.size(), 4u) << peer->output().toStdString();
    for (const auto& file : arrived) {
        // Arrival order is not assumed. Each received file is matched to its sent file by UID, and
        // their pixel bytes are compared.
        const int i = static_cast<int>(uids.indexOf(file.sopInstanceUid));
        ASSERT_GE(i, 0) << "unexpected instance " << file.sopInstanceUid.toStdString();
        EXPECT_EQ(peers::pixelBytes(file.path), peers::pixelBytes(files[i]));
        // Index 2 is the JPEG baseline file.
        if (i == 2)
            EXPECT_EQ(file.transferSyntaxUid, UID_JPEGProcess1TransferSyntax);
    }
}

TEST_F(StorageScuTest, CompressedFileToUncompressedOnlyNodeArrivesDecompressed)
{
    const QString jpeg = image("j.dcm", peers::ImageSyntax::JpegBaseline);
    // Without options, this storescp is expected to take no JPEG. The file must therefore arrive
    // as explicit little endian with the same pixel bytes as the JPEG source.
    auto peer = storescp();
    ASSERT_TRUE(peer);

    const StoreResult result = StorageScu(nodeAt(peer->port())).send(QStringList {jpeg});

    EXPECT_TRUE(result.allStored()) << result.items.at(0).description.toStdString();
    const auto arrived = peers::readFolder(received());
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].sopInstanceUid, uids[0]);
    EXPECT_EQ(arrived[0].transferSyntaxUid, UID_LittleEndianExplicitTransferSyntax);
    EXPECT_EQ(peers::pixelBytes(arrived[0].path), peers::pixelBytes(jpeg));
}

TEST_F(StorageScuTest, ImageInMemoryIsSentAndLeftAsItWas)
{
    const QString jpeg = image("m.dcm", peers::ImageSyntax::JpegBaseline);
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(QFile::encodeName(jpeg).constData()).good());
    auto peer = storescp();
    ASSERT_TRUE(peer);

    // StoreItem::memory sends a loaded data set under the given name. Afterwards that data set's
    // own transfer syntax must still be JPEG, so sending did not convert the caller's object.
    const StoreResult result = StorageScu(nodeAt(peer->port()))
                                   .send({platform::StoreItem::memory(*file.getDataset(), QStringLiteral("picture"))});

    ASSERT_TRUE(result.allStored()) << result.items.at(0).description.toStdString();
    EXPECT_EQ(result.items[0].name, "picture");
    EXPECT_EQ(file.getDataset()->getCurrentXfer(), EXS_JPEGProcess1);
    const auto arrived = peers::readFolder(received());
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].sopInstanceUid, uids[0]);
}

TEST_F(StorageScuTest, MoreKindsThanOneAssociationHoldsGoOnFurtherAssociations)
{
    // 130 SOP classes need 130 presentation contexts; one association has room for 128.
    QStringList files;
    for (int i = 0; i < 130; ++i) {
        const QString path = image(QStringLiteral("k%1.dcm").arg(i));
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(QFile::encodeName(path).constData()).good());
        // Each image gets a distinct made-up SOP class, and --promiscuous makes storescp accept
        // classes it does not know.
        const std::string sopClass = "1.2.826.0.1.3680043.2.1143.7." + std::to_string(i + 1);
        file.getDataset()->putAndInsertString(DCM_SOPClassUID, sopClass.c_str());
        ASSERT_TRUE(file.saveFile(QFile::encodeName(path).constData(), EXS_LittleEndianExplicit).good());
        files << path;
    }
    auto peer = storescp({QStringLiteral("--promiscuous")});
    ASSERT_TRUE(peer);

    const StoreResult result = StorageScu(nodeAt(peer->port())).send(files);

    EXPECT_TRUE(result.allStored()) << result.error.toStdString();
    // All 130 stored means the classes were spread over more than one association.
    EXPECT_EQ(result.storedCount(), 130);
    EXPECT_EQ(peers::readFolder(received()).size(), 130u);
}

TEST_F(StorageScuTest, ImageObjectWithoutUidsGetsThemAndKeepsThem)
{
    // A plain 32 by 24 grey picture imported into a DicomImage is sent as an image item.
    QImage picture(32, 24, QImage::Format_Grayscale8);
    picture.fill(90);
    platform::DicomImage image;
    ASSERT_TRUE(image.importImage(picture).ok());
    auto peer = storescp();
    ASSERT_TRUE(peer);

    const StoreResult result =
        StorageScu(nodeAt(peer->port())).send({platform::StoreItem::image(image, QStringLiteral("grab"))});

    ASSERT_TRUE(result.allStored()) << result.items.at(0).description.toStdString();
    // After the send, the image holds an instance UID, and it is the same UID reported in the
    // result and received by the node.
    EXPECT_FALSE(image.instanceUid().isEmpty());
    EXPECT_EQ(result.items[0].sopInstanceUid, image.instanceUid());
    const auto arrived = peers::readFolder(received());
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].sopInstanceUid, image.instanceUid());
}

TEST_F(StorageScuTest, FilesOfEveryReadableKindArriveWithTheirPixels)
{
    // Every syntax but the deflated one, and a data set written without the file header.
    QStringList files;
    for (const auto& good : variants::goodFiles()) {
        // Deflated files are left out here; the next test but one expects them refused.
        if (good.name.endsWith(QLatin1String(UID_DeflatedExplicitVRLittleEndianTransferSyntax)))
            continue;
        files << dir.filePath(good.name + QStringLiteral(".dcm"));
        writeBytes(files.last(), good.bytes);
    }
    const QString bare = image("bare.dcm");
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(QFile::encodeName(bare).constData()).good());
    // Saving only the data set writes no file header, here in implicit little endian.
    ASSERT_TRUE(file.getDataset()->saveFile(QFile::encodeName(bare).constData(), EXS_LittleEndianImplicit).good());
    files << bare;
    auto peer = storescp({QStringLiteral("+xa")});
    ASSERT_TRUE(peer);

    const StoreResult result = StorageScu(nodeAt(peer->port())).send(files);

    EXPECT_TRUE(result.allStored()) << result.error.toStdString();
    for (size_t i = 0; i < result.items.size(); ++i)
        EXPECT_TRUE(result.items[i].stored())
            << files[int(i)].toStdString() << ": " << result.items[i].description.toStdString();
    // Maps each sent file's UID to its pixel bytes, so received files can be matched whatever
    // their order or syntax.
    std::map<QString, QByteArray> pixelsOf;
    for (const QString& sent : files) {
        DcmFileFormat read;
        ASSERT_TRUE(read.loadFile(QFile::encodeName(sent).constData()).good());
        OFString uid;
        read.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, uid);
        pixelsOf[QString::fromLatin1(uid.c_str())] = peers::pixelBytes(sent);
    }
    const auto arrived = peers::readFolder(received());
    EXPECT_EQ(arrived.size(), size_t(files.size()));
    for (const auto& received : arrived) {
        ASSERT_EQ(pixelsOf.count(received.sopInstanceUid), 1u) << received.path.toStdString();
        // An empty entry would let the pixel comparison below pass without checking anything.
        EXPECT_FALSE(pixelsOf[received.sopInstanceUid].isEmpty());
        EXPECT_EQ(peers::pixelBytes(received.path), pixelsOf[received.sopInstanceUid]) << received.path.toStdString();
    }
}

TEST_F(StorageScuTest, UnreadableFilesAreReportedAndTheOthersStillSent)
{
    // missing.dcm is never created, and notes.dcm holds plain text.
    const QString missing = dir.filePath(QStringLiteral("missing.dcm"));
    const QString text = dir.filePath(QStringLiteral("notes.dcm"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a DICOM file at all");
    notes.close();
    const QStringList files {image("a.dcm"), missing, text, image("b.dcm")};
    auto peer = storescp();
    ASSERT_TRUE(peer);

    const StoreResult result = StorageScu(nodeAt(peer->port())).send(files);

    // Unreadable files are item outcomes, not a send error, and the good files on either side of
    // them are still stored.
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.storedCount(), 2);
    EXPECT_EQ(result.failedCount(), 2);
    EXPECT_FALSE(result.allStored());
    EXPECT_EQ(result.items[1].outcome, StoreOutcome::Unreadable);
    EXPECT_EQ(result.items[1].name, missing);
    EXPECT_EQ(result.items[2].outcome, StoreOutcome::Unreadable);
    EXPECT_FALSE(result.items[2].description.isEmpty());
    EXPECT_EQ(peers::readFolder(received()).size(), 2u);
}

TEST_F(StorageScuTest, DeflatedAndTruncatedFilesAreRefusedAndTheOthersStillSent)
{
    // good is an uncompressed file. The cuts are at 150 bytes, four bytes into the first SOP class
    // UID found after offset 200, and ten bytes short of the end.
    const QByteArray good = goodBytes();
    const struct {
        QString name;
        QByteArray bytes;
        const char* why;
    } cases[] = {
        {"deflated", deflated(), "deflated"},
        // Cut in the file header, in the data set before the UIDs, and in the pixels.
        {"header", good.left(150), "Cannot read"},
        {"before uids", good.left(good.indexOf("1.2.840.10008.5.1.4.1.1.7", 200) + 4), "Cannot read"},
        {"pixels", good.left(good.size() - 10), "Cannot read"},
    };
    // Each after an image that goes out, so it is read while the node stores that one.
    QStringList files;
    // Files alternate between an image that is sent and a faulty one. So the faulty items sit at
    // indices 1, 3, 5 and 7, and last.dcm is item 8.
    for (const auto& c : cases) {
        files << image(c.name + QStringLiteral("-before.dcm")) << dir.filePath(c.name + QStringLiteral(".dcm"));
        writeBytes(files.last(), c.bytes);
    }
    files << image("last.dcm");
    auto peer = storescp();
    ASSERT_TRUE(peer);

    const StoreResult result = StorageScu(nodeAt(peer->port())).send(files);

    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name.toStdString());
        EXPECT_TRUE(result.items[2 * i].stored());
        EXPECT_EQ(result.items[2 * i + 1].outcome, StoreOutcome::Unreadable);
        EXPECT_TRUE(result.items[2 * i + 1].description.contains(QLatin1String(cases[i].why)))
            << result.items[2 * i + 1].description.toStdString();
    }
    EXPECT_TRUE(result.items.back().stored());
    // Five images arrive: one before each of the four faulty files, and the last.
    EXPECT_EQ(peers::readFolder(received()).size(), std::size(cases) + 1);
}

TEST_F(StorageScuTest, AFileGoesOutAsItsDataSetSaysWhenItsHeaderNamesAnotherSopClass)
{
    // The association is proposed from the file headers; the data set's own SOP class is what is sent.
    const struct {
        const char* name;
        bool withAnotherImage; // one whose header names the data set's SOP class
        bool stored;
    } cases[] = {
        {"the data set's class proposed for another file", true, true},
        {"the data set's class proposed for no file", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty received folder and a cleared uids list, so mixed.dcm is
        // uids[0].
        QDir(received()).removeRecursively();
        QDir().mkpath(received());
        uids.clear();
        const QString mixed = image("mixed.dcm");
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(QFile::encodeName(mixed).constData()).good());
        // The header's media storage class is changed to CT while the data set keeps its own
        // class. EWM_dontUpdateMeta stops saveFile from rewriting the header to match.
        file.getMetaInfo()->putAndInsertString(DCM_MediaStorageSOPClassUID, UID_CTImageStorage);
        ASSERT_TRUE(file.saveFile(QFile::encodeName(mixed).constData(), EXS_LittleEndianExplicit, EET_UndefinedLength,
                            EGL_recalcGL, EPD_noChange, 0, 0, EWM_dontUpdateMeta)
                        .good());
        QStringList files {mixed};
        // With other.dcm, a context for the data set's class is proposed, so mixed.dcm goes out.
        // Alone, only CT is proposed, and the file fails with a description naming the Secondary
        // Capture class.
        if (c.withAnotherImage)
            files << image("other.dcm");
        auto peer = storescp();
        ASSERT_TRUE(peer);

        const StoreResult result = StorageScu(nodeAt(peer->port())).send(files);

        EXPECT_EQ(result.items[0].stored(), c.stored) << result.items[0].description.toStdString();
        EXPECT_EQ(result.items[0].sopInstanceUid, uids[0]);
        if (!c.stored)
            EXPECT_TRUE(result.items[0].description.contains(UID_SecondaryCaptureImageStorage))
                << result.items[0].description.toStdString();
        const auto arrived = peers::readFolder(received());
        // A file that fails for lack of a context leaves the other files to arrive.
        EXPECT_EQ(arrived.size(), size_t(files.size() - (c.stored ? 0 : 1)));
        EXPECT_EQ(std::count_if(arrived.begin(), arrived.end(), [&](auto& a) { return a.sopInstanceUid == uids[0]; }),
            c.stored ? 1 : 0);
    }
}

TEST_F(StorageScuTest, FailureStatusNamesTheFileAndTheOthersAreStored)
{
    const QStringList files {image("a.dcm"), image("b.dcm"), image("c.dcm")};
    // The scripted node answers 0xA700 for the second image and success for the others.
    ScriptedStoreScp scp({{uids[1], 0xA700}});
    ASSERT_EQ(scp.start(), "");

    const StoreResult result = StorageScu(nodeAt(scp.port(), QStringLiteral("SCRIPTED"))).send(files);

    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.items[0].outcome, StoreOutcome::Stored);
    EXPECT_EQ(result.items[1].outcome, StoreOutcome::Failed);
    EXPECT_EQ(result.items[1].status, 0xA700);
    EXPECT_EQ(result.items[1].name, files[1]);
    // The description gives the status in lower-case hex.
    EXPECT_TRUE(result.items[1].description.contains(QStringLiteral("0xa700")))
        << result.items[1].description.toStdString();
    EXPECT_EQ(result.items[2].outcome, StoreOutcome::Stored);
    EXPECT_EQ(result.failedCount(), 1);
    // The node received all three, the failed one included, in send order.
    EXPECT_EQ(scp.received(), uids);
}

TEST_F(StorageScuTest, AnAssociationLostMidSendIsOpenedAgainOnceForTheRest)
{
    // With one loss, the file under the abort is not stored and a reopened association carries
    // files 2 and 3. With a second loss on the reopened association, the send ends with an error
    // and file 3 is not stored.
    const struct {
        const char* name;
        std::vector<int> aborting; // the files the node aborts on
        std::vector<int> stored;
        bool endsWithError;
    } cases[] = {
        {"one loss", {1}, {0, 2, 3}, false},
        {"a second loss ends the send", {1, 2}, {0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uids.clear();
        const QStringList files {image("a.dcm"), image("b.dcm"), image("c.dcm"), image("d.dcm")};
        std::map<QString, quint16> script;
        // kAbort makes the node abort the association when this UID arrives.
        for (int i : c.aborting)
            script[uids[i]] = ScriptedStoreScp::kAbort;
        ScriptedStoreScp scp(script);
        ASSERT_EQ(scp.start(), "");

        const StoreResult result = StorageScu(nodeAt(scp.port(), QStringLiteral("SCRIPTED"))).send(files);

        EXPECT_EQ(result.error.contains(QStringLiteral("ended")), c.endsWithError) << result.error.toStdString();
        QStringList expected;
        for (int i = 0; i < files.size(); ++i) {
            const bool stored = std::count(c.stored.begin(), c.stored.end(), i) > 0;
            EXPECT_EQ(result.items[size_t(i)].stored(), stored) << i;
            if (!stored)
                EXPECT_FALSE(result.items[size_t(i)].description.isEmpty()) << i;
            if (stored)
                expected << uids[i];
        }
        EXPECT_TRUE(result.items[size_t(c.aborting[0])].description.contains(QStringLiteral("ended")));
        // The scripted node's list holds only stored files, so a file under an abort is not
        // counted as received.
        EXPECT_EQ(scp.received(), expected);
    }
}

TEST_F(StorageScuTest, AnImageThatCannotGoOutIsSkippedWithItsReasonBeforeAnyOfItIsSent)
{
    // Pixels that do not match their description, and a compressed stream that cannot be decompressed for a
    // node that takes only uncompressed images.
    QStringList files {image("a.dcm")};
    // Takes the hostile variant whose name begins with 100000-frames, and a JPEG-LS good file
    // damaged by zeroing 40 bytes two bytes into its first FF D8 FF sequence.
    for (const auto& hostile : variants::hostileFiles()) {
        if (hostile.name.startsWith(QStringLiteral("100000-frames"))) {
            files << dir.filePath(QStringLiteral("frames.dcm"));
            writeBytes(files.last(), hostile.bytes);
        }
    }
    for (const auto& good : variants::goodFiles()) {
        if (good.name == QStringLiteral("mono8_1.2.840.10008.1.2.4.80")) {
            QByteArray damaged = good.bytes;
            const int stream = damaged.indexOf(QByteArray("\xFF\xD8\xFF"));
            ASSERT_GT(stream, 0);
            damaged.replace(stream + 2, 40, QByteArray(40, '\0'));
            files << dir.filePath(QStringLiteral("damaged-jpeg-ls.dcm"));
            writeBytes(files.last(), damaged);
        }
    }
    files << image("d.dcm");
    ASSERT_EQ(files.size(), 4);
    // The default scripted node answers success for every file that reaches it.
    ScriptedStoreScp scp;
    ASSERT_EQ(scp.start(), "");

    const StoreResult result = StorageScu(nodeAt(scp.port(), QStringLiteral("SCRIPTED"))).send(files);

    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.items[1].outcome, StoreOutcome::Unreadable);
    EXPECT_TRUE(result.items[1].description.contains(QStringLiteral("does not hold the pixels")))
        << result.items[1].description.toStdString();
    // The frame file is Unreadable and the damaged stream is NotSent. The node received exactly
    // the two good UIDs, so no part of either bad file went out.
    EXPECT_EQ(result.items[2].outcome, StoreOutcome::NotSent);
    EXPECT_TRUE(result.items[2].description.contains(QStringLiteral("cannot be written")))
        << result.items[2].description.toStdString();
    EXPECT_TRUE(result.items[0].stored());
    EXPECT_TRUE(result.items[3].stored());
    EXPECT_EQ(scp.received(), uids);
}

// One status the node answers with, and whether the item must count as stored.
struct StatusCase {
    quint16 status;
    bool stored;
};

// Shows the case in gtest output as hex status plus stored or failed.
void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << "0x" << std::hex << c.status << (c.stored ? " stored" : " failed");
}

class StoreStatusTest : public StorageScuTest, public ::testing::WithParamInterface<StatusCase> { };

TEST_P(StoreStatusTest, SuccessAndStorageWarningsCountAsStored)
{
    const QString file = image("a.dcm");
    ScriptedStoreScp scp({}, GetParam().status);
    ASSERT_EQ(scp.start(), "");

    const StoreResult result = StorageScu(nodeAt(scp.port(), QStringLiteral("SCRIPTED"))).send(QStringList {file});

    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].status, GetParam().status);
    EXPECT_EQ(result.items[0].stored(), GetParam().stored);
    EXPECT_EQ(result.items[0].outcome, GetParam().stored ? StoreOutcome::Stored : StoreOutcome::Failed);
    EXPECT_EQ(result.allStored(), GetParam().stored);
}

// 0x0000 and the B000, B006 and B007 warnings count as stored. A700, A900 and C000 count as
// failed, as do 0110 and 0001.
INSTANTIATE_TEST_SUITE_P(Statuses, StoreStatusTest,
    ::testing::Values(StatusCase {0x0000, true}, StatusCase {0xB000, true}, StatusCase {0xB006, true},
        StatusCase {0xB007, true}, StatusCase {0xA700, false}, StatusCase {0xA900, false}, StatusCase {0xC000, false},
        StatusCase {0x0110, false}, StatusCase {0x0001, false}));

// Every refusal ends with a text and leaves every file marked as not sent.
void expectNothingSent(const StoreResult& result, int files, const QString& errorPart)
{
    EXPECT_TRUE(result.error.contains(errorPart)) << result.error.toStdString();
    ASSERT_EQ(result.items.size(), static_cast<size_t>(files));
    for (const auto& item : result.items) {
        EXPECT_EQ(item.outcome, StoreOutcome::NotSent);
        // Each item carries the whole send's error text as its description.
        EXPECT_EQ(item.description, result.error);
    }
    EXPECT_EQ(result.storedCount(), 0);
}

TEST_F(StorageScuTest, NodeRefusingTheAssociation)
{
    const QStringList files {image("a.dcm"), image("b.dcm")};
    // --refuse makes storescp refuse the association, so nothing reaches the folder.
    auto peer = storescp({QStringLiteral("--refuse")});
    ASSERT_TRUE(peer);
    expectNothingSent(StorageScu(nodeAt(peer->port())).send(files), 2, QStringLiteral("refused the association"));
    EXPECT_TRUE(peers::readFolder(received()).empty());
}

TEST_F(StorageScuTest, WrongCalledAeTitleIsRefused)
{
    const QStringList files {image("a.dcm")};
    ScriptedStoreScp scp;
    ASSERT_EQ(scp.start(), "");
    // The scripted node refuses an association whose called title is not SCRIPTED.
    expectNothingSent(StorageScu(nodeAt(scp.port(), QStringLiteral("NOTTHISONE"))).send(files), 1,
        QStringLiteral("refused the association"));
    EXPECT_TRUE(scp.received().isEmpty());
}

TEST_F(StorageScuTest, PortNobodyListensOn)
{
    const QStringList files {image("a.dcm"), image("b.dcm")};
    // No one listens on the free port, so the connection itself fails and both files are NotSent.
    expectNothingSent(
        StorageScu(nodeAt(peers::freeLoopbackPort())).send(files), 2, QStringLiteral("Cannot connect to the node"));
}

TEST_F(StorageScuTest, NodeThatNeverAnswersEndsWithAnError)
{
    // The kernel completes the connection, but nobody reads the association request.
    QTcpServer silent;
    // Port 0 lets the system choose a free port, and the server never reads what it accepts.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    DicomTimeouts timeouts;
    // A one-second association timeout keeps the wait short, and the unanswered request is
    // reported as a connection failure.
    timeouts.association = 1;
    const QStringList files {image("a.dcm")};
    expectNothingSent(
        StorageScu(nodeAt(silent.serverPort()), timeouts).send(files), 1, QStringLiteral("Cannot connect to the node"));
}

TEST_F(StorageScuTest, NodeThatStopsAnsweringEndsTheSendAndMarksTheRestNotSent)
{
    const QStringList files {image("a.dcm"), image("b.dcm"), image("c.dcm")};
    // --sleep-during 5 makes storescp sleep 5 seconds while handling a store, which is longer than
    // the 1 second DIMSE timeout. Even the first file is then NotSent, not Failed.
    auto peer = storescp({QStringLiteral("--sleep-during"), QStringLiteral("5")});
    ASSERT_TRUE(peer);
    DicomTimeouts timeouts;
    timeouts.dimse = 1;

    const StoreResult result = StorageScu(nodeAt(peer->port()), timeouts).send(files);

    EXPECT_TRUE(result.error.contains(QStringLiteral("ended"))) << result.error.toStdString();
    for (const auto& item : result.items) {
        EXPECT_EQ(item.outcome, StoreOutcome::NotSent);
        EXPECT_FALSE(item.description.isEmpty());
    }
}

// A node that accepts the association and then stops reading: once with a large image that fills the socket
// (the send itself must time out), once with small ones (the answer times out). Neither wait is longer than the
// node's DIMSE timeout, and the association that timed out is not opened again for the rest.
TEST_F(StorageScuTest, ANodeThatStopsReadingEndsTheSendAfterItsTimeoutWithoutReopening)
{
    for (const int size : {4096, 64}) {
        SCOPED_TRACE(size);
        uids.clear();
        const QString first = dir.filePath(QStringLiteral("big%1.dcm").arg(size));
        // The first file is written with a size argument instead of through image(), so its UID is
        // appended by hand to keep uids aligned.
        uids.append(peers::writeSecondaryCapture(first, peers::ImageSyntax::ExplicitLittle, 0, size));
        const QStringList files {first, image("b.dcm"), image("c.dcm")};
        ScriptedStoreScp scp({{uids[0], ScriptedStoreScp::kStopReading}});
        ASSERT_EQ(scp.start(), "");
        DicomTimeouts timeouts;
        timeouts.dimse = 1;

        const StoreResult result = StorageScu(nodeAt(scp.port(), QStringLiteral("SCRIPTED")), timeouts).send(files);

        // The error names the one-second DIMSE timeout and that the association is not reopened.
        EXPECT_TRUE(result.error.contains(QStringLiteral("within 1 seconds, so it is not opened again")))
            << result.error.toStdString() << result.items[0].description.toStdString();
        for (const auto& item : result.items)
            EXPECT_EQ(item.outcome, StoreOutcome::NotSent) << item.name.toStdString() << item.description.toStdString();
        // Exactly one association means no reopen, unlike after an abort.
        EXPECT_EQ(scp.associations(), 1);
        EXPECT_TRUE(scp.received().isEmpty());
    }
}

TEST_F(StorageScuTest, InvalidNodeSettingsSendNothing)
{
    const QStringList files {image("a.dcm")};
    DicomNode node = nodeAt(104);
    node.port = QStringLiteral("abc");
    // A port that is not a number is refused before any connection, and the error quotes it.
    expectNothingSent(StorageScu(node).send(files), 1, QStringLiteral("\"abc\" is not a number"));
}

TEST_F(StorageScuTest, EmptyListSendsNothing)
{
    // With no items, allStored holds even though no node listens on the port.
    const StoreResult result = StorageScu(nodeAt(peers::freeLoopbackPort())).send(QStringList {});
    EXPECT_TRUE(result.allStored());
    EXPECT_TRUE(result.items.empty());
}

}
