#include "platform/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using platform::CopyOutcome;

namespace {

using Copier = std::function<CopyOutcome(const QString&, const QString&)>;

class FileCopyTest : public ::testing::TestWithParam<std::pair<const char*, Copier>> {
protected:
    void SetUp() override
    {
        source = dir.filePath("source.dcm");
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        content = QByteArray(300000, 'x') + "end";
        file.write(content);
        ASSERT_TRUE(QDir().mkpath(dir.filePath("store")));
    }
    CopyOutcome copy(const QString& from, const QString& to) { return GetParam().second(from, to); }
    QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every name in the store, hidden ones included: a failed copy must leave none behind.
    QStringList storeEntries()
    {
        return QDir(dir.filePath("store")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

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
    EXPECT_EQ(storeEntries(), QStringList {"a.dcm"});
}

TEST_P(FileCopyTest, AnExistingFileIsNeverReplaced)
{
    const QString target = dir.filePath("store/a.dcm");
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("older");
    existing.close();
    EXPECT_EQ(copy(source, target).kind, CopyOutcome::Kind::TargetExists);
    EXPECT_EQ(read(target), "older");
    EXPECT_EQ(storeEntries(), QStringList {"a.dcm"});
}

TEST_P(FileCopyTest, FailuresSayWhatAndWhereAndLeaveNothing)
{
    const CopyOutcome missing = copy(dir.filePath("gone.dcm"), dir.filePath("store/a.dcm"));
    EXPECT_EQ(missing.kind, CopyOutcome::Kind::Failed);
    EXPECT_TRUE(missing.error.contains("gone.dcm")) << missing.error.toStdString();

    const CopyOutcome noFolder = copy(source, dir.filePath("nowhere/a.dcm"));
    EXPECT_EQ(noFolder.kind, CopyOutcome::Kind::Failed);
    EXPECT_TRUE(noFolder.error.contains("nowhere")) << noFolder.error.toStdString();
    EXPECT_TRUE(storeEntries().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ways, FileCopyTest,
    ::testing::Values(std::make_pair("platform", Copier(platform::copyToNewFile)),
        std::make_pair("portable", Copier(platform::copyThroughTemporaryName))),
    [](const auto& info) { return std::string(info.param.first); });
