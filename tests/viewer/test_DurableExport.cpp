// What "Export All" lists is on the disk: each image's data reaches the disk before the image takes its name, and the
// images' folder before the DICOMDIR that lists them is written. A power cut cannot be staged here, so the order of
// the system calls of a real export is read with strace.

#include "core/ops/OpenStudy.h"
#include "support/StudyStills.h"
#include "support/TracedChild.h"
#include "viewer/ops/ExportAll.h"
#include "viewer/ops/ViewerImages.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char* const kFolderVariable = "TV_DURABLE_EXPORT_FOLDER";
constexpr int kImages = 20;

}

// The export whose system calls are traced, run by the test below.
TEST(DurableExportChild, DISABLED_Export)
{
    ViewerImages images;
    OpenStudy study = stillsStudy();
    ASSERT_TRUE(addStudyStills(images, study, kImages));
    const ExportAllResult result = exportAll(images, qEnvironmentVariable(kFolderVariable));
    ASSERT_EQ(result.error, "");
    ASSERT_EQ(result.written, kImages);
}

TEST(DurableExport, EachImageIsOnTheDiskBeforeItsNameAndItsFolderBeforeTheDicomDir)
{
    QTemporaryDir folder;
    const QString trace = folder.filePath("trace");
    const QString exported = folder.filePath("cd");
    QString error;
    const QStringList calls = tracedChildCalls("DurableExportChild.DISABLED_Export", "fdatasync,fsync,rename,renameat,renameat2,openat", kFolderVariable, exported, trace, &error);
    ASSERT_FALSE(calls.isEmpty()) << error.toStdString();

    const QString imagesFolder = QRegularExpression::escape(exported + "/IMAGES");
    const QRegularExpression flushPartial("f(?:data)?sync\\(\\d+<" + imagesFolder + "/(\\.IMG\\d+\\.[0-9a-f]+\\.part)>");
    const QRegularExpression name("rename(?:at2?)?\\(.*/(\\.IMG\\d+\\.[0-9a-f]+\\.part)\".*/IMAGES/(IMG\\d+)\"");
    const QRegularExpression flushFolder("fsync\\(\\d+<" + imagesFolder + ">\\)");
    const QRegularExpression writeDirectory("(?:openat|rename(?:at2?)?)\\(.*" + QRegularExpression::escape(exported)
        + "/DICOMDIR[^\"]*\".*(?:O_WRONLY|O_RDWR|\\) = 0)");
    QSet<QString> flushed;
    QSet<QString> named;
    int lastNamed = -1;
    int folderFlushed = -1;
    int directoryWritten = -1;
    const QRegularExpression flushDirectory("fsync\\(\\d+<" + QRegularExpression::escape(exported) + "/DICOMDIR>\\)");
    const QRegularExpression flushTop("fsync\\(\\d+<" + QRegularExpression::escape(exported) + ">\\)");
    int directoryFlushed = -1;
    int topFlushed = -1;
    for (int i = 0; i < calls.size(); ++i) {
        if (directoryWritten >= 0) {
            if (flushDirectory.match(calls[i]).hasMatch())
                directoryFlushed = i;
            else if (flushTop.match(calls[i]).hasMatch() && directoryFlushed >= 0)
                topFlushed = i;
        } else if (const QRegularExpressionMatch m = flushPartial.match(calls[i]); m.hasMatch()) {
            flushed.insert(m.captured(1));
        } else if (const QRegularExpressionMatch m = name.match(calls[i]); m.hasMatch()) {
            EXPECT_TRUE(flushed.contains(m.captured(1)))
                << "named before its data was on the disk: " << calls[i].toStdString();
            named.insert(m.captured(2));
            lastNamed = i;
        } else if (flushFolder.match(calls[i]).hasMatch()) {
            folderFlushed = i;
        } else if (writeDirectory.match(calls[i]).hasMatch()) {
            directoryWritten = i;
        }
    }
    EXPECT_EQ(named.size(), kImages);
    ASSERT_GE(directoryWritten, 0) << "the DICOMDIR was not written";
    EXPECT_GT(folderFlushed, lastNamed) << "the images' folder was not on the disk before the DICOMDIR";
    EXPECT_GE(directoryFlushed, 0) << "the DICOMDIR was not flushed before the export was reported done";
    EXPECT_GT(topFlushed, directoryFlushed) << "the DICOMDIR's folder entry was not flushed";
}
