/*
 * Checks cannotReadMessage, which builds the "Cant read/access" line for a file from the error
 * another reader gave. It takes the path out of that error, so the path appears only once, and
 * puts the reason after a colon.
 */
#include "images/ops/ImageListFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ImageListFile, AFileThatCannotBeReadIsNamedOnceWithTheReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("damaged, \"1\".dcm");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        QString why;
        QString reason;
    } cases[] = {
        {path + ": The pixel data is shorter than the image needs.", "The pixel data is shorter than the image needs."},
        {"Not a DICOM file: " + path + " (no preamble)", "Not a DICOM file (no preamble)"},
        {"Not a DICOM file: " + path, "Not a DICOM file"},
        {"The image is empty.", "The image is empty."},
    };
    // Each case places the path differently in the error: at the start, in the middle, at the end,
    // or not at all.
    for (const auto& c : cases)
        EXPECT_EQ(
            cannotReadMessage(path, c.why).toStdString(), ("Cant read/access " + path + ": " + c.reason).toStdString());
    // A file that is not there says all there is to say.
    EXPECT_EQ(cannotReadMessage(dir.filePath("gone.dcm"), "File not found: " + dir.filePath("gone.dcm")).toStdString(),
        ("Cant read/access " + dir.filePath("gone.dcm")).toStdString());
}
