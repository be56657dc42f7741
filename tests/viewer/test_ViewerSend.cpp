#include "viewer/ops/ViewerSend.h"

#include "core/ops/Log.h"
#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include "support/DicomPeers.h"
#include "support/ScriptedStoreScp.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

class Lines : public Log {
public:
    void LogMessage(const QString& text) override { lines << text; }
    QStringList lines;
};

class ViewerSendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(received()));
    }

    QString received() const { return dir.filePath(QStringLiteral("received")); }

    // Adds an image of that patient to the viewer; its SOP Instance UID.
    QString addImage(const QString& patient)
    {
        const QString path = dir.filePath(QStringLiteral("%1.dcm").arg(images.Count()));
        const QString uid = peers::writeSecondaryCapture(path, peers::ImageSyntax::JpegBaseline, images.Count());
        EXPECT_EQ(images.ReadFile(path), QString());
        images.Item(images.Count())->dicom().setPatientName(patient);
        return uid;
    }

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

TEST_F(ViewerSendTest, SendAllStoresEveryImageOnStorescpAndLogsEachPatient)
{
    QStringList uids {addImage("ONE^A"), addImage("TWO^B"), addImage("THREE^C")};
    uids.sort();
    QString error;
    auto peer = peers::startStorescp(received(), {}, &error);
    ASSERT_TRUE(peer) << error.toStdString();

    const ViewerSendOutcome outcome = SendAllImages(optionsFor(peer->port(), "STORESCP"), images, log);

    EXPECT_EQ(outcome.message, "");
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
    EXPECT_EQ(log.lines, QStringList({"Send Complete."}));
    EXPECT_EQ(peers::receivedUids(received()), QStringList({second}));
}

TEST_F(ViewerSendTest, WithNoImageBothOnlyLogSendComplete)
{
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
        images.Clear();
        log.lines.clear();
        addImage("ONE^A");
        const QString second = addImage("TWO^B");
        addImage("THREE^C");
        ScriptedStoreScp scp({{second, c.status}});
        ASSERT_EQ(scp.start(), "");

        const ViewerSendOutcome outcome = SendAllImages(optionsFor(scp.port(), "SCRIPTED"), images, log);

        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(log.lines, QStringList({"ONE^A", "TWO^B"}));
        EXPECT_EQ(scp.received().size(), 2) << "the third image was sent";
    }
}

TEST_F(ViewerSendTest, StoredWarningsCountAsStoredAndARefusedOneImageSaysItsCode)
{
    const struct {
        quint16 status;
        QString message;
        QStringList lines;
    } cases[] = {{0xB000, "", {"Send Complete."}}, {0xB007, "", {"Send Complete."}},
        {0xC000, "Send failed - code 49152", {}}};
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
        DicomOptions options = optionsFor(0, "STORESCP");
        options.storagePort = c.port;

        const QString one = SendSelectedImage(options, &images.Item(1)->dicom(), log).message;
        EXPECT_TRUE(one.startsWith("Cannot Send.")) << one.toStdString();
        EXPECT_TRUE(one.contains(c.reason)) << one.toStdString();
        EXPECT_TRUE(log.lines.isEmpty());

        EXPECT_EQ(SendAllImages(options, images, log).message, "");
        ASSERT_EQ(log.lines.size(), 3) << log.lines.join('\n').toStdString();
        EXPECT_EQ(log.lines.mid(0, 2), QStringList({"ONE^A", "Cannot Send"}));
        EXPECT_TRUE(log.lines[2].contains(c.reason)) << log.lines[2].toStdString();
    }
}

}
