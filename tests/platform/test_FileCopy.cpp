/*
 * Tests the ways of copying a file into a new name in a store folder, all held to the same
 * promises: the copy appears whole under its name, an existing file is kept, and a failure names
 * the file or folder and leaves no entry behind. FileCopyTest is parameterised by a label and a
 * Copier, so each TEST_P runs once for every copier listed at the end. NewFilesFolder is tested on
 * its own and, through NewFilesBatch, over every pairing of Way and Keeping. Each test builds its
 * own temporary folder, so no test sees another's files.
 */
#include "platform/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tuple>

using platform::CopyOutcome;

namespace {

using Copier = std::function<CopyOutcome(const QString&, const QString&)>;

// Each parameter pairs the label that names the instantiated test with the function that copies a
// source path to a target path.
class FileCopyTest : public ::testing::TestWithParam<std::pair<const char*, Copier>> {
protected:
    void SetUp() override
    {
        source = dir.filePath("source.dcm");
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 300000 bytes plus "end" makes 300003 bytes, well above the 100000-byte limit set in the
        // part-way failure test, so that write is cut off after about a third.
        content = QByteArray(300000, 'x') + "end";
        file.write(content);
        // The store starts empty, so every entry listed later was made by the copy under test.
        ASSERT_TRUE(QDir().mkpath(dir.filePath("store")));
    }
    // Every test copies through the parameter's function, so one test body checks both copiers.
    CopyOutcome copy(const QString& from, const QString& to) { return GetParam().second(from, to); }
    QByteArray read(const QString& path)
    {
        QFile file(path);
        // A target that cannot be opened reads as an empty array, which never equals the
        // 300003-byte content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every name in the store, hidden ones included: a failed copy must leave none behind.
    QStringList storeEntries()
    {
        return QDir(dir.filePath("store")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Removed with everything in it when the fixture is destroyed, so leftovers cannot reach the
    // next test.
    QTemporaryDir dir;
    QString source;
    QByteArray content;
};

}

TEST_P(FileCopyTest, TheCopyAppearsWholeUnderItsName)
{
    const QString target = dir.filePath("store/a.dcm");
    const CopyOutcome outcome = copy(source, target);
    ASSERT_EQ(outcome.kind, CopyOutcome::Kind::Copied) << outcome.error.toStdString();
    EXPECT_EQ(read(target), content);
    // The single entry shows that no temporary or partial name is left next to the copy.
    EXPECT_EQ(storeEntries(), QStringList {"a.dcm"});
}

TEST_P(FileCopyTest, AnExistingFileIsNeverReplaced)
{
    const QString target = dir.filePath("store/a.dcm");
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("older");
    existing.close();
    // A taken name is its own outcome, not Failed, and the older bytes stay untouched.
    EXPECT_EQ(copy(source, target).kind, CopyOutcome::Kind::TargetExists);
    EXPECT_EQ(read(target), "older");
    EXPECT_EQ(storeEntries(), QStringList {"a.dcm"});
}

TEST_P(FileCopyTest, FailuresSayWhatAndWhereAndLeaveNothing)
{
    const CopyOutcome missing = copy(dir.filePath("gone.dcm"), dir.filePath("store/a.dcm"));
    EXPECT_EQ(missing.kind, CopyOutcome::Kind::Failed);
    EXPECT_TRUE(missing.error.contains("gone.dcm")) << missing.error.toStdString();

    // The missing folder is the target's parent, so the error must name that folder and not only
    // the file.
    const CopyOutcome noFolder = copy(source, dir.filePath("nowhere/a.dcm"));
    EXPECT_EQ(noFolder.kind, CopyOutcome::Kind::Failed);
    EXPECT_TRUE(noFolder.error.contains("nowhere")) << noFolder.error.toStdString();
    // Neither failure may create anything in the store.
    EXPECT_TRUE(storeEntries().isEmpty());
}

// A full disk says so: the copy stops on the system's own reason, naming the file, and leaves nothing behind. A
// limit on the file size stands in for the full disk: the write fails the same way, part way through.
TEST_P(FileCopyTest, AWriteThatFailsPartWaySaysWhyAndLeavesNothing)
{
    // The current limit is saved so it can be put back after the copy.
    struct rlimit original { };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; with the
    // signal ignored, the write fails with EFBIG instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = original;
    // 100000 bytes lies below the 300003-byte source, so the target can only be written part way.
    limited.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const CopyOutcome outcome = copy(source, dir.filePath("store/a.dcm"));
    ::setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(outcome.kind, CopyOutcome::Kind::Failed);
    // The error must open with the system's text for EFBIG in the local encoding.
    EXPECT_TRUE(outcome.error.startsWith(QString::fromLocal8Bit(std::strerror(EFBIG)))) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.contains("a.dcm")) << outcome.error.toStdString();
    EXPECT_TRUE(storeEntries().isEmpty()) << storeEntries().join(' ').toStdString();
}

// A save copies many files into one folder opened once: each copy stands on its own.
TEST(NewFilesFolder, EachCopyIntoTheOpenFolderIsWholeAndReplacesNothing)
{
    QTemporaryDir dir;
    const QString store = dir.filePath("store");
    ASSERT_TRUE(QDir().mkpath(store));
    QStringList sources;
    for (int i = 0; i < 3; ++i) {
        sources << dir.filePath(QStringLiteral("source%1.dcm").arg(i));
        QFile file(sources.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sizes 70000, 70001 and 70002 with fill letters a, b and c let each copy be matched to
        // its own source.
        file.write(QByteArray(70000 + i, char('a' + i)));
    }
    QFile existing(store + "/b.dcm");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("older");
    existing.close();

    // The folder is opened once, and every later copyIn takes a bare name inside it.
    platform::NewFilesFolder folder(store);
    EXPECT_EQ(folder.copyIn(sources[0], "a.dcm").kind, CopyOutcome::Kind::Copied);
    // A refused name does not stop the copies after it when they are made one at a time.
    EXPECT_EQ(folder.copyIn(sources[1], "b.dcm").kind, CopyOutcome::Kind::TargetExists);
    EXPECT_EQ(folder.copyIn(sources[2], "c.dcm").kind, CopyOutcome::Kind::Copied);
    const CopyOutcome missing = folder.copyIn(dir.filePath("gone.dcm"), "d.dcm");
    EXPECT_EQ(missing.kind, CopyOutcome::Kind::Failed);
    EXPECT_TRUE(missing.error.contains("gone.dcm")) << missing.error.toStdString();
    for (const auto& [name, source] : {std::pair {"a.dcm", 0}, std::pair {"c.dcm", 2}}) {
        QFile copy(store + '/' + name), original(sources[source]);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), original.readAll()) << name;
    }
    QFile older(store + "/b.dcm");
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), "older");
    // Hidden entries are listed too, and the list must be exactly three names in name order, so
    // the refused and failed copies left nothing.
    EXPECT_EQ(QDir(store).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList {"a.dcm", "b.dcm", "c.dcm"}));

    // The folder taken away after it was opened: the copy fails naming it.
    ASSERT_TRUE(QDir(store).removeRecursively());
    const CopyOutcome gone = folder.copyIn(sources[0], "e.dcm");
    EXPECT_EQ(gone.kind, CopyOutcome::Kind::Failed);
    EXPECT_TRUE(gone.error.contains("store")) << gone.error.toStdString();
    // The failed copy must not recreate the removed folder.
    EXPECT_FALSE(QFileInfo::exists(store));
}

// The ways of copying, with copies kept on the disk and into a scratch folder.
using BatchKind = std::tuple<platform::NewFilesFolder::Way, platform::NewFilesFolder::Keeping>;
// Each parameter pairs a Way with a Keeping, and the instantiation below runs all four pairings.
class NewFilesBatch : public ::testing::TestWithParam<BatchKind> {};

// A batch goes in order and stops after the first file not copied: nothing after it is named or left behind.
TEST_P(NewFilesBatch, ABatchStopsAfterATakenNameOrAFailureAndLeavesNothingAfterIt)
{
    QTemporaryDir dir;
    const QString store = dir.filePath("store");
    ASSERT_TRUE(QDir().mkpath(store));
    const QString source = dir.filePath("source.dcm");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(70000, 's'));
    file.close();
    QFile taken(store + "/b.dcm");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("older");
    taken.close();
    const QString gone = dir.filePath("gone.dcm");

    using Kind = CopyOutcome::Kind;
    // All cases run in order against one folder, so each stored list includes the files of the
    // cases before it. In the second case d.dcm is copied, b.dcm is refused, and e.dcm is never
    // tried, so only two outcomes come back and no e.dcm appears. The third case stops the same
    // way at the missing source, so h.dcm is never tried.
    const struct {
        std::vector<platform::NewFile> batch;
        std::vector<Kind> outcomes;
        QStringList stored;
    } cases[] = {
        {{{source, "a.dcm"}, {source, "c.dcm"}}, {Kind::Copied, Kind::Copied}, {"a.dcm", "b.dcm", "c.dcm"}},
        {{{source, "d.dcm"}, {source, "b.dcm"}, {source, "e.dcm"}}, {Kind::Copied, Kind::TargetExists},
            {"a.dcm", "b.dcm", "c.dcm", "d.dcm"}},
        {{{source, "f.dcm"}, {gone, "g.dcm"}, {source, "h.dcm"}}, {Kind::Copied, Kind::Failed},
            {"a.dcm", "b.dcm", "c.dcm", "d.dcm", "f.dcm"}},
    };
    // One folder is opened with the parameter's way and keeping and used for all three batches.
    platform::NewFilesFolder folder(store, std::get<0>(GetParam()), std::get<1>(GetParam()));
    for (const auto& c : cases) {
        std::vector<Kind> outcomes;
        for (const CopyOutcome& outcome : folder.copyIn(c.batch))
            outcomes.push_back(outcome.kind);
        // The batch's first name labels a failure message so the failing case can be found.
        EXPECT_EQ(outcomes, c.outcomes) << c.batch.front().name.toStdString();
        EXPECT_EQ(QDir(store).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), c.stored);
    }
    for (const QString& name : cases[2].stored) {
        QFile copy(store + '/' + name);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // b.dcm keeps the five bytes of "older", and every copied file has the source's 70000
        // bytes.
        EXPECT_EQ(copy.size(), name == "b.dcm" ? 5 : 70000) << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, NewFilesBatch,
    ::testing::Combine(
        ::testing::Values(platform::NewFilesFolder::Way::Best, platform::NewFilesFolder::Way::TemporaryName),
        ::testing::Values(platform::NewFilesFolder::Keeping::OnDisk, platform::NewFilesFolder::Keeping::Scratch)),
    [](const auto& info) {
        // Test names combine the way and the keeping, for example "platformOnDisk" or
        // "portableScratch".
        return std::string(std::get<0>(info.param) == platform::NewFilesFolder::Way::Best ? "platform" : "portable")
            + (std::get<1>(info.param) == platform::NewFilesFolder::Keeping::OnDisk ? "OnDisk" : "Scratch");
    });

// copyToNewFile runs under the label "platform" and copyThroughTemporaryName under "portable".
INSTANTIATE_TEST_SUITE_P(Ways, FileCopyTest,
    ::testing::Values(std::make_pair("platform", Copier(platform::copyToNewFile)),
        std::make_pair("portable", Copier(platform::copyThroughTemporaryName))),
    [](const auto& info) { return std::string(info.param.first); });
