#include "platform/DiscBurn.h"
#include "support/DiscImageRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class DiscBurnTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& content)
    {
        return writeFile(dir.filePath("source/" + name), content);
    }
    std::unique_ptr<DiscImage> image(const std::vector<DiscFile>& files)
    {
        QString error;
        auto built = DiscImage::build({QStringLiteral("TevRan_PACS"), QStringLiteral("US0042"), files}, &error);
        EXPECT_TRUE(built) << error.toStdString();
        return built;
    }
    // Polls to the end as the window's timer does; every event in order.
    BurnPoll runToEnd(DiscBurn& burn, std::vector<BurnEvent>* events = nullptr)
    {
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

}

TEST_F(DiscBurnTest, TheImageHoldsTheFolderWithEveryFileByteForByte)
{
    const QByteArray still(70000, '\x7f');
    QByteArray clip;
    for (int i = 0; i < 300000; ++i)
        clip.append(char(i * 7));
    const std::vector<DiscFile> files {{write("a.dcm", still), "US0042-2026_12_15_08_00_00_am-1.dcm"},
        {write("clip.avi", clip), "US0042-clip.avi"}, {write("m.dcm", "M\xc3\xbcller"), "M\xc3\xbcller.dcm"}};
    DiscBurn burn(imageFileDriveAddress(isoPath()), image(files));
    std::vector<BurnEvent> events;
    const BurnPoll end = runToEnd(burn, &events);
    ASSERT_EQ(end.status, BurnStatus::Succeeded);
    EXPECT_EQ(end.percent, 100);
    EXPECT_TRUE(has(events, BurnEvent::Kind::MediaReady));

    const QMap<QString, QByteArray> expected {{"US0042", {}}, {"US0042/US0042-2026_12_15_08_00_00_am-1.dcm", still},
        {"US0042/US0042-clip.avi", clip}, {QString::fromUtf8("US0042/M\xc3\xbcller.dcm"), "M\xc3\xbcller"}};
    EXPECT_EQ(discread::treeByLibisofs(isoPath()), expected);
    EXPECT_EQ(discread::treeByOsirrox(isoPath(), dir.path()), expected);
    const discread::VolumeIds ids = discread::volumeIds(isoPath());
    EXPECT_EQ(ids.iso9660, "TEVRAN_PACS");
    EXPECT_EQ(ids.joliet, "TevRan_PACS");
}

TEST_F(DiscBurnTest, ASourceThatVanishedFailsTheBurnAndLeavesNoImage)
{
    const QString gone = write("b.dcm", QByteArray(50000, 'b'));
    auto built = image({{write("a.dcm", "a"), "a.dcm"}, {gone, "b.dcm"}});
    QFile::remove(gone);
    DiscBurn burn(imageFileDriveAddress(isoPath()), std::move(built));
    std::vector<BurnEvent> events;
    EXPECT_EQ(runToEnd(burn, &events).status, BurnStatus::Failed);
    EXPECT_TRUE(has(events, BurnEvent::Kind::Message));
    EXPECT_TRUE(has(events, BurnEvent::Kind::ImageRemoved));
    EXPECT_FALSE(QFileInfo::exists(isoPath()));
}

TEST_F(DiscBurnTest, AnAbortEndsAsAbortedAndLeavesNoImage)
{
    DiscBurn burn(imageFileDriveAddress(isoPath()), image({{write("big.avi", QByteArray(64 << 20, 'v')), "big.avi"}}));
    burn.abort();
    std::vector<BurnEvent> events;
    EXPECT_EQ(runToEnd(burn, &events).status, BurnStatus::Aborted);
    EXPECT_TRUE(has(events, BurnEvent::Kind::ImageRemoved));
    EXPECT_FALSE(QFileInfo::exists(isoPath()));
}

TEST_F(DiscBurnTest, DroppingARunningBurnWaitsForTheDriveAndFreesItForTheNext)
{
    {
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
    DiscBurn second(imageFileDriveAddress(dir.filePath("other.iso")), image({{write("a.dcm", "a"), "a.dcm"}}));
    EXPECT_TRUE(second.finished());
    EXPECT_EQ(second.poll().status, BurnStatus::DriveUnusable);
    EXPECT_EQ(runToEnd(first).status, BurnStatus::Succeeded);
}

TEST_F(DiscBurnTest, ADriveThatCannotBeOpenedIsUnusable)
{
    DiscBurn burn(
        imageFileDriveAddress(dir.filePath("no/such/folder/disc.iso")), image({{write("a.dcm", "a"), "a.dcm"}}));
    EXPECT_EQ(runToEnd(burn).status, BurnStatus::DriveUnusable);
}

TEST(DiscImage, AMissingSourceIsNamed)
{
    QString error;
    EXPECT_FALSE(DiscImage::build({"TevRan_PACS", "US1", {{"/no/such/file.dcm", "file.dcm"}}}, &error));
    EXPECT_TRUE(error.contains("/no/such/file.dcm")) << error.toStdString();
}
