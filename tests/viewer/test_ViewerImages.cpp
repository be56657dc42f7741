/*
 * Exercises ViewerImages, the one-based collection of viewer images. It covers appending by
 * ReadFile and Add, lookup and indexOf, Remove renumbering, and Clear. It also checks that an
 * image already held is not added twice, and that the changed signal fires once per real change.
 * The fixture writes 2 x 2 grey images, each named after its value.
 */
#include "platform/DicomImage.h"
#include "platform/DicomToolkit.h"
#include "support/TestDicomFiles.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <gtest/gtest.h>

namespace {

class ViewerImagesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ViewerImages images;

    // A 2 x 2 grey image whose pixels all hold the value.
    QString file(int value)
    {
        // The name depends only on the value, so calling file(10) again returns the same path and
        // rewrites the same file, which later comparisons rely on.
        const QString path = dir.filePath(QStringLiteral("img%1.dcm").arg(value));
        // writeTestImage returns an empty string on success.
        EXPECT_EQ(writeTestImage(path, {2, 2, "MONOCHROME2", 8, 1, {value, value, value, value}}), "");
        return path;
    }
};

}

TEST_F(ViewerImagesTest, ReadFileAppendsAndItemsCountFromOne)
{
    EXPECT_EQ(images.ReadFile(file(10)), "");
    EXPECT_EQ(images.ReadFile(file(20)), "");
    EXPECT_EQ(images.ReadFile(file(30)), "");
    ASSERT_EQ(images.Count(), 3);
    EXPECT_EQ(images.Item(1)->path(), file(10));
    EXPECT_EQ(images.Item(3)->path(), file(30));
    // Indexing starts at 1, so 0 and Count() + 1 both give a null pointer.
    EXPECT_EQ(images.Item(0), nullptr);
    EXPECT_EQ(images.Item(4), nullptr);
    // indexOf answers with the same one-based position that Item takes.
    EXPECT_EQ(images.indexOf(images.Item(2).get()), 2);
}

TEST_F(ViewerImagesTest, AnImageAlreadyHeldIsNotAddedAgainFromAnotherFile)
{
    const QString captured = file(10);
    // A byte-for-byte copy under a different name holds the same image as the original.
    const QString stored = dir.filePath("stored copy.dcm");
    ASSERT_TRUE(QFile::copy(captured, stored));
    EXPECT_EQ(images.ReadFile(captured), "");
    // The spy starts after the first read, so its single signal can only come from file(20): the
    // duplicate returned no error, added nothing and announced nothing.
    QSignalSpy changed(&images, &ViewerImages::changed);
    EXPECT_EQ(images.ReadFile(stored), "");
    EXPECT_EQ(images.ReadFile(file(20)), "");
    ASSERT_EQ(images.Count(), 2);
    EXPECT_EQ(images.Item(1)->path(), captured);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ViewerImagesTest, WhatIsHeldFollowsRemovalsAndUidsGivenLater)
{
    const QString first = file(10);
    images.ReadFile(first);
    images.ReadFile(file(20));
    ASSERT_TRUE(images.Remove(1));
    EXPECT_EQ(images.ReadFile(first), "");
    EXPECT_EQ(images.Count(), 2) << "a removed image can be opened again";

    // An image made in memory gets its SOP Instance UID when first written: its file is then the same image.
    auto dicom = std::make_unique<platform::DicomImage>();
    ASSERT_TRUE(dicom->importImage(QImage(4, 4, QImage::Format_Grayscale8)).ok());
    // Removing the SOP Instance UID leaves the made image without one until it is written.
    platform::toolkitFile(*dicom).getDataset()->findAndDeleteElement(DCM_SOPInstanceUID);
    QString error;
    auto made = ViewerImage::fromImage(std::move(dicom), &error);
    ASSERT_TRUE(made) << error.toStdString();
    images.Add(made);
    const QString written = dir.filePath("written.dcm");
    ASSERT_TRUE(made->dicom().write(written).ok());
    EXPECT_EQ(images.ReadFile(written), "");
    // The written file is the image already added, so the count stays at 3; after Clear the same
    // file is new again and adds one.
    EXPECT_EQ(images.Count(), 3);
    images.Clear();
    EXPECT_EQ(images.ReadFile(written), "");
    EXPECT_EQ(images.Count(), 1);
}

TEST_F(ViewerImagesTest, RemoveRenumbersTheImagesAfterIt)
{
    for (int v : {10, 20, 30})
        images.ReadFile(file(v));
    const auto third = images.Item(3);
    // Out-of-range positions return false and leave the collection as it was.
    EXPECT_FALSE(images.Remove(0));
    EXPECT_FALSE(images.Remove(4));
    EXPECT_TRUE(images.Remove(2));
    EXPECT_EQ(images.Count(), 2);
    // The old third image moves down to position 2.
    EXPECT_EQ(images.Item(2), third);

    images.Clear();
    EXPECT_EQ(images.Count(), 0);
    // An image no longer held gives 0 from indexOf; the shared_ptr kept in third keeps the object
    // alive for the query.
    EXPECT_EQ(images.indexOf(third.get()), 0);
}

TEST_F(ViewerImagesTest, AFileThatCannotBeReadAddsNothingAndSaysWhy)
{
    QSignalSpy changed(&images, &ViewerImages::changed);
    const QString error = images.ReadFile(dir.filePath("nothing-here.dcm"));
    EXPECT_TRUE(error.contains("nothing-here.dcm")) << error.toStdString();
    EXPECT_EQ(images.Count(), 0);
    EXPECT_EQ(changed.count(), 0);

    // A null image is ignored.
    images.Add(nullptr);
    EXPECT_EQ(images.Count(), 0);
}

TEST_F(ViewerImagesTest, EveryChangeIsAnnounced)
{
    QSignalSpy changed(&images, &ViewerImages::changed);
    images.ReadFile(file(10));
    images.Add(std::make_shared<ViewerImage>());
    images.Remove(1);
    images.Clear();
    // Four changes: the read, the add, removing one of the two images, and clearing the other.
    EXPECT_EQ(changed.count(), 4);
    images.Clear();
    EXPECT_EQ(changed.count(), 4) << "clearing an empty collection changes nothing";
}
