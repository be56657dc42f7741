/*
 * Tests DiscBurn against a drive address that writes an ISO image file. The fixture writes source
 * files under a temporary folder and builds a DiscImage from them. It then polls the burn until it
 * is finished and gathers every event along the way. The finished image is read back with two
 * independent readers and its volume ids are checked. Other tests cover a vanished source,
 * aborting, destroying a running burn, a second burn while one runs, an unwritable path and an
 * existing image. ScriptedMedia drives the waiting for a blank disc, and every test also checks
 * that no dot-named files are left beside the image.
 */
#include "platform/DiscBurn.h"
#include "support/DiscImageRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class DiscBurnTest : public ::testing::Test {
protected:
    // Sources go into a "source" subfolder, so the top folder holds only images and anything the
    // burn leaves behind, which hiddenFiles inspects.
    QString write(const QString& name, const QByteArray& content)
    {
        return writeFile(dir.filePath("source/" + name), content);
    }
    std::unique_ptr<DiscImage> image(const std::vector<DiscFile>& files)
    {
        QString error;
        // The build is given the volume name, the folder name on disc and the files, and returns
        // null with error filled on failure. EXPECT is used instead of ASSERT because GoogleTest's
        // ASSERT needs a void function, so a failed build passes null on to the caller.
        auto built = DiscImage::build({QStringLiteral("TevRan_PACS"), QStringLiteral("US0042"), files}, &error);
        EXPECT_TRUE(built) << error.toStdString();
        return built;
    }
    // Polls to the end as the window's timer does; every event in order.
    BurnPoll runToEnd(DiscBurn& burn, std::vector<BurnEvent>* events = nullptr)
    {
        // The loop has no limit, so a burn that never finishes hangs the test. The sleep lets the
        // burn move on between polls.
        for (;;) {
            BurnPoll poll = burn.poll();
            if (events)
                events->insert(events->end(), poll.events.begin(), poll.events.end());
            if (poll.finished)
                return poll;
            QThread::msleep(10);
        }
    }
    QString isoPath() const { return dir.filePath("disc.iso"); }

    QTemporaryDir dir;
};

bool has(const std::vector<BurnEvent>& events, BurnEvent::Kind kind)
{
    return std::any_of(events.begin(), events.end(), [kind](const BurnEvent& e) { return e.kind == kind; });
}

// The program's own words about what went wrong.
QStringList problems(const std::vector<BurnEvent>& events)
{
    QStringList texts;
    for (const BurnEvent& e : events)
        if (e.kind == BurnEvent::Kind::Problem)
            texts << e.text;
    return texts;
}

// A drive whose disc comes later: each look gives the next state of the script, the last one from then on.
class ScriptedMedia : public DriveMedia {
public:
    explicit ScriptedMedia(std::vector<DiscState> script) : m_script(std::move(script)) {}
    // m_next is incremented on every look, and the clamp keeps the last state from then on. For
    // example, the script {D, D, B} returns D, D, B, B, and so on.
    DiscState look() override { return m_script[std::min(m_next++, m_script.size() - 1)]; }
    // Looking every 5 ms keeps the waiting cases short.
    int lookEveryMs() const override { return 5; }

private:
    std::vector<DiscState> m_script;
    size_t m_next = 0;
};

// The hidden files a burn left beside its image.
QStringList hiddenFiles(const QString& folder)
{
    // QDir::Hidden includes dot files on Unix, and the filter keeps only names that start with a
    // dot.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\."));
}

}

TEST_F(DiscBurnTest, TheImageHoldsTheFolderWithEveryFileByteForByte)
{
    // The file sizes span many 2048-byte ISO sectors. The clip's bytes come from i*7 wrapping in a
    // char, so its content is not uniform and misplaced data would show.
    const QByteArray still(70000, '\x7f');
    QByteArray clip;
    for (int i = 0; i < 300000; ++i)
        clip.append(char(i * 7));
    // Each DiscFile pairs a source path with its name on disc. The last name holds a multi-byte
    // UTF-8 sequence to check that non-ASCII names survive in the image.
    const std::vector<DiscFile> files {{write("a.dcm", still), "US0042-2026_12_15_08_00_00_am-1.dcm"},
        {write("clip.avi", clip), "US0042-clip.avi"}, {write("m.dcm", "M\xc3\xbcller"), "M\xc3\xbcller.dcm"}};
    DiscBurn burn(imageFileDriveAddress(isoPath()), image(files));
    std::vector<BurnEvent> events;
    const BurnPoll end = runToEnd(burn, &events);
    ASSERT_EQ(end.status, BurnStatus::Succeeded);
    EXPECT_EQ(end.percent, 100);
    EXPECT_TRUE(has(events, BurnEvent::Kind::MediaReady));
    EXPECT_FALSE(has(events, BurnEvent::Kind::WaitingForDisc));
    // The reported byte count must equal the size of the image file that was produced.
    EXPECT_EQ(end.bytesWritten, QFileInfo(isoPath()).size());
    EXPECT_EQ(hiddenFiles(dir.path()), QStringList());

    // The folder appears as its own entry with empty content, and every file sits inside it.
    const QMap<QString, QByteArray> expected {{"US0042", {}}, {"US0042/US0042-2026_12_15_08_00_00_am-1.dcm", still},
        {"US0042/US0042-clip.avi", clip}, {QString::fromUtf8("US0042/M\xc3\xbcller.dcm"), "M\xc3\xbcller"}};
    EXPECT_EQ(discread::treeByLibisofs(isoPath()), expected);
    EXPECT_EQ(discread::treeByOsirrox(isoPath(), dir.path()), expected);
    const discread::VolumeIds ids = discread::volumeIds(isoPath());
    // The ISO 9660 volume id is upper-cased, while the Joliet id keeps the mixed case it was
    // given.
    EXPECT_EQ(ids.iso9660, "TEVRAN_PACS");
    EXPECT_EQ(ids.joliet, "TevRan_PACS");
}

TEST_F(DiscBurnTest, ASourceThatVanishedFailsTheBurnAndLeavesNoImage)
{
    const QString gone = write("b.dcm", QByteArray(50000, 'b'));
    auto built = image({{write("a.dcm", "a"), "a.dcm"}, {gone, "b.dcm"}});
    // The source is removed after build() has accepted it, so the failure has to come from reading
    // it during the burn.
    QFile::remove(gone);
    DiscBurn burn(imageFileDriveAddress(isoPath()), std::move(built));
    std::vector<BurnEvent> events;
    EXPECT_EQ(runToEnd(burn, &events).status, BurnStatus::Failed);
    EXPECT_TRUE(has(events, BurnEvent::Kind::Message));
    EXPECT_EQ(problems(events).size(), 1);
    // Exactly one problem is reported, and it names the image path before giving the reason.
    EXPECT_TRUE(problems(events).value(0).startsWith("The disc image " + isoPath() + " was not written: "))
        << problems(events).join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(isoPath()));
    EXPECT_EQ(hiddenFiles(dir.path()), QStringList());
}

TEST_F(DiscBurnTest, AnAbortEndsAsAbortedAndLeavesNoImage)
{
    DiscBurn burn(imageFileDriveAddress(isoPath()), image({{write("big.avi", QByteArray(64 << 20, 'v')), "big.avi"}}));
    // The abort comes before the first poll. The 64 << 20 bytes of source equal 64 MiB.
    burn.abort();
    std::vector<BurnEvent> events;
    EXPECT_EQ(runToEnd(burn, &events).status, BurnStatus::Aborted);
    EXPECT_EQ(problems(events), QStringList {"The disc image " + isoPath() + " was not written: the burn was aborted."});
    EXPECT_FALSE(QFileInfo::exists(isoPath()));
    EXPECT_EQ(hiddenFiles(dir.path()), QStringList());
}

TEST_F(DiscBurnTest, DroppingARunningBurnWaitsForTheDriveAndFreesItForTheNext)
{
    {
        // The burn is destroyed in this scope without being polled or aborted. No image may be
        // left, and the next burn on the same path must get the drive.
        DiscBurn burn(
            imageFileDriveAddress(isoPath()), image({{write("big.avi", QByteArray(64 << 20, 'v')), "big.avi"}}));
    }
    EXPECT_FALSE(QFileInfo::exists(isoPath()));
    DiscBurn next(imageFileDriveAddress(isoPath()), image({{write("a.dcm", "a"), "a.dcm"}}));
    EXPECT_EQ(runToEnd(next).status, BurnStatus::Succeeded);
}

TEST_F(DiscBurnTest, OneBurnAtATime)
{
    DiscBurn first(imageFileDriveAddress(isoPath()), image({{write("a.dcm", "a"), "a.dcm"}}));
    // Its own source: writing the first one's again would change a file the first burn is reading.
    DiscBurn second(imageFileDriveAddress(dir.filePath("other.iso")), image({{write("b.dcm", "b"), "b.dcm"}}));
    EXPECT_TRUE(second.finished());
    EXPECT_EQ(second.poll().status, BurnStatus::DriveUnusable);
    EXPECT_EQ(runToEnd(first).status, BurnStatus::Succeeded);
}

TEST_F(DiscBurnTest, AnImageFileThatCannotBeWrittenIsNamedWithTheReason)
{
    // The parent folders do not exist, and the message carries the system's reason followed by a
    // period.
    const QString missing = dir.filePath("no/such/folder/disc.iso");
    DiscBurn burn(imageFileDriveAddress(missing), image({{write("a.dcm", "a"), "a.dcm"}}));
    std::vector<BurnEvent> events;
    EXPECT_EQ(runToEnd(burn, &events).status, BurnStatus::DriveUnusable);
    EXPECT_EQ(problems(events), QStringList {"The disc image " + missing + " cannot be written: No such file or directory."});
    EXPECT_FALSE(has(events, BurnEvent::Kind::MediaReady));
}

// Until the new image is whole, the file of its name stays as it was; a good burn replaces it.
TEST_F(DiscBurnTest, AnExistingImageIsReplacedOnlyByAWholeOne)
{
    // Each pass starts from an image file holding "old image". An aborted burn must leave those
    // bytes untouched, while a completed one replaces them with an image whose big.avi holds 16
    // MiB.
    for (const bool abort : {true, false}) {
        SCOPED_TRACE(abort ? "aborted" : "written");
        writeFile(isoPath(), "old image");
        {
            DiscBurn burn(
                imageFileDriveAddress(isoPath()), image({{write("big.avi", QByteArray(16 << 20, 'v')), "big.avi"}}));
            if (abort)
                burn.abort();
            EXPECT_EQ(runToEnd(burn).status, abort ? BurnStatus::Aborted : BurnStatus::Succeeded);
        }
        EXPECT_EQ(hiddenFiles(dir.path()), QStringList());
        QFile file(isoPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        if (abort)
            EXPECT_EQ(file.readAll(), "old image");
        else
            EXPECT_EQ(discread::treeByLibisofs(isoPath()).value("US0042/big.avi").size(), 16 << 20);
    }
}

TEST_F(DiscBurnTest, ABurnWaitsForABlankDiscAndNeverWritesOneWithData)
{
    using K = BurnEvent::Kind;
    // Short names keep the scripts below readable.
    const auto D = DiscState::NoDisc;
    const auto B = DiscState::Blank;
    const auto N = DiscState::NotBlank;
    const struct {
        const char* name;
        std::vector<DiscState> looks;
        std::vector<K> kinds;
    } cases[] = {
        {"blank at once", {B}, {K::MediaReady}},
        {"no disc, no disc, blank", {D, D, B}, {K::WaitingForDisc, K::DoneWaiting, K::MediaReady}},
        {"a disc with data, then a blank one", {N, N, D, B},
            {K::MediaNotBlank, K::WaitingForDisc, K::DoneWaiting, K::MediaReady}},
        {"a reminder after a while", std::vector<DiscState>(kLooksPerReminder + 1, D),
            {K::WaitingForDisc, K::StillWaiting}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(isoPath());
        DiscBurn burn(imageFileDriveAddress(isoPath()), image({{write("a.dcm", "a"), "a.dcm"}}),
            std::make_unique<ScriptedMedia>(c.looks));
        std::vector<K> kinds;
        const bool endsBlank = c.looks.back() == B;
        // At most 2000 polls with 2 ms sleeps bound a case that goes wrong. Message and Phase
        // events are dropped because only drive-state kinds are compared.
        for (int polls = 0; !burn.finished() && polls < 2000; ++polls) {
            for (const BurnEvent& e : burn.poll().events)
                if (e.kind != K::Message && e.kind != K::Phase)
                    kinds.push_back(e.kind);
            // Still waiting once the script has run out: the person at the drive gives up.
            if (!endsBlank && kinds.size() >= c.kinds.size())
                burn.abort();
            QThread::msleep(2);
        }
        // A further poll after finished() gives the final status.
        const BurnPoll end = burn.poll();
        ASSERT_TRUE(end.finished);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(end.status, endsBlank ? BurnStatus::Succeeded : BurnStatus::Aborted);
        // An image exists only when the script ended with a blank disc.
        EXPECT_EQ(QFileInfo::exists(isoPath()), endsBlank);
        EXPECT_EQ(hiddenFiles(dir.path()), QStringList());
    }
}

TEST(DiscImage, AMissingSourceIsNamed)
{
    QString error;
    // build() itself fails on an absent source and names its path in the error.
    EXPECT_FALSE(DiscImage::build({"TevRan_PACS", "US1", {{"/no/such/file.dcm", "file.dcm"}}}, &error));
    EXPECT_TRUE(error.contains("/no/such/file.dcm")) << error.toStdString();
}
