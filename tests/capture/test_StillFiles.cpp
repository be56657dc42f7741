/*
 * Saves a JPEG still that has a (0004,1500) element through writeStillFile and reads the file
 * back. The file keeps its JPEG transfer syntax and holds no group 0004 element, while the
 * in-memory image keeps the element.
 */
#include "capture/ops/StillFiles.h"
#include "platform/DicomImage.h"

#include <dcmtk/dcmdata/dcfilefo.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(StillFiles, AStillFileHoldsNoDirectoryAttributesWhileTheViewersImageKeepsItsLink)
{
    QTemporaryDir dir;
    QImage frame(64, 48, QImage::Format_RGB888);
    frame.fill(Qt::darkCyan);
    platform::DicomImage still;
    ASSERT_TRUE(still.importImageAsJpeg(frame, kStillJpegQuality).ok());
    ASSERT_TRUE(still.add(0x0004, 0x1500, QStringLiteral("88-stamp-1.dcm")).ok());
    const QString path = dir.filePath(QStringLiteral("88-stamp-1.dcm"));

    ASSERT_TRUE(writeStillFile(still, path).ok());

    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(QFile::encodeName(path).constData()).good());
    EXPECT_EQ(file.getDataset()->getOriginalXfer(), EXS_JPEGProcess2_4);
    // Checks the group of each top-level element of the written dataset.
    for (unsigned long i = 0; i < file.getDataset()->card(); ++i)
        EXPECT_NE(file.getDataset()->getElement(i)->getGTag(), 0x0004) << file.getDataset()->getElement(i)->getTag();
    EXPECT_EQ(still.item(0x0004, 0x1500).text(), "88-stamp-1.dcm");
}
