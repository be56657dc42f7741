// What "Export All" lists is on the disk: each image's data reaches the disk before the image takes its name, the
// images' folder and the DICOMDIR's data before the DICOMDIR takes its name, and its folder entry after. A power cut cannot be staged here, so the order of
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
    const QString top = QRegularExpression::escape(exported);
    const QRegularExpression flushPartial("f(?:data)?sync\\(\\d+<" + imagesFolder + "/(\\.IMG\\d+\\.[0-9a-f]+\\.part)>");
    const QRegularExpression name("rename(?:at2?)?\\(.*/(\\.IMG\\d+\\.[0-9a-f]+\\.part)\".*/IMAGES/(IMG\\d+)\"");
    const QRegularExpression flushFolder("fsync\\(\\d+<" + imagesFolder + ">\\)");
    // The DICOMDIR is written under a hidden name, flushed there, and named once it reads back whole.
    const QRegularExpression flushDirectory("fsync\\(\\d+<" + top + "/\\.DICOMDIR\\.[0-9a-f]+\\.part>\\)");
    const QRegularExpression nameDirectory(
        "rename(?:at2?)?\\(.*" + top + "/\\.DICOMDIR\\.[0-9a-f]+\\.part\".*" + top + "/DICOMDIR\".*\\) = 0");
    const QRegularExpression flushTop("fsync\\(\\d+<" + top + ">\\)");
    QSet<QString> flushed;
    QSet<QString> named;
    int lastNamed = -1;
    int folderFlushed = -1;
    int directoryFlushed = -1;
    int directoryNamed = -1;
    int topFlushed = -1;
    for (int i = 0; i < calls.size(); ++i) {
        if (directoryNamed >= 0) {
            if (flushTop.match(calls[i]).hasMatch())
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
        } else if (flushDirectory.match(calls[i]).hasMatch()) {
            directoryFlushed = i;
        } else if (nameDirectory.match(calls[i]).hasMatch()) {
            directoryNamed = i;
        }
    }
    EXPECT_EQ(named.size(), kImages);
    ASSERT_GE(directoryNamed, 0) << "the DICOMDIR was not named";
    EXPECT_GT(folderFlushed, lastNamed) << "the images' folder was not on the disk before the DICOMDIR";
    EXPECT_LT(folderFlushed, directoryNamed) << "the DICOMDIR was named before its images' folder was on the disk";
    EXPECT_GE(directoryFlushed, 0) << "the DICOMDIR was not flushed before it was named";
    EXPECT_GT(topFlushed, directoryNamed) << "the DICOMDIR's folder entry was not flushed";
}
