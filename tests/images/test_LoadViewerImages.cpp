/*
 * Checks LoadViewerImages, which opens the files behind a list of image rows into a ViewerImages
 * collection and returns a message for each row it could not show. The fixture writes one file per
 * row in a repeating pattern: DICOM images, grey BMP pictures, missing files, DICOM rows that hold
 * text, and video rows that hold text. The test then checks that both the shown images and the
 * messages follow the row order, after whatever the viewer already held.
 */
#include "images/ops/LoadViewerImages.h"
#include "platform/DicomImage.h"
#include "support/TestDicomFiles.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

enum class Row { Image, Picture, Missing, Damaged, Clip };

// A study of many rows, so the files are read side by side; each image carries its row's file name.
class LoadViewerImagesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::vector<ImageListFile> rows;

    void add(Row kind)
    {
        // Names are numbered by row position, so each file name is unique and tells its row.
        const QString name = QStringLiteral("row%1.%2").arg(rows.size()).arg(kind == Row::Picture ? "bmp"
                : kind == Row::Clip                                                             ? "avi"
                                                                                                : "dcm");
        const QString path = dir.filePath(name);
        if (kind == Row::Image)
            ASSERT_EQ(writeTestImage(path, {2, 2, "MONOCHROME2", 8, 1, {1, 2, 3, 4}}), "");
        if (kind == Row::Picture) {
            QImage picture(3, 2, QImage::Format_Grayscale8);
            picture.fill(128);
            ASSERT_TRUE(picture.save(path, "BMP"));
        }
        QFile file(path);
        // Missing rows get no file at all. Clip rows hold text too, yet they are neither shown nor
        // reported.
        if (kind == Row::Damaged || kind == Row::Clip)
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("no DICOM in here") > 0);
        const QString type = kind == Row::Picture ? "BMP" : kind == Row::Clip ? "Video" : "Image";
        rows.push_back({type, name, path});
    }
};

}

TEST_F(LoadViewerImagesTest, ImagesAndMessagesKeepTheListOrder)
{
    const Row pattern[] = {Row::Image, Row::Image, Row::Missing, Row::Picture, Row::Image, Row::Damaged, Row::Clip,
        Row::Image};
    // The 96 rows repeat the eight-row pattern twelve times.
    for (int i = 0; i < 96; ++i)
        add(pattern[i % std::size(pattern)]);
    // Opening adds to what the viewer holds.
    ViewerImages images;
    ASSERT_EQ(writeTestImage(dir.filePath("held.dcm"), {2, 2, "MONOCHROME2", 8, 1, {1, 2, 3, 4}}), "");
    ASSERT_EQ(images.ReadFile(dir.filePath("held.dcm")), "");

    const QStringList problems = LoadViewerImages(images, rows);

    QStringList expectedProblems;
    std::vector<size_t> shownRows;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row kind = pattern[i % std::size(pattern)];
        if (kind == Row::Image || kind == Row::Picture)
            shownRows.push_back(i);
        if (kind == Row::Missing)
            expectedProblems << "Cant read/access " + rows[i].path;
        if (kind == Row::Damaged)
            expectedProblems << "Damaged " + rows[i].path;
    }
    ASSERT_EQ(problems.size(), expectedProblems.size());
    for (qsizetype i = 0; i < problems.size(); ++i) {
        if (expectedProblems[i].startsWith("Damaged ")) {
            const QString path = expectedProblems[i].mid(8);
            EXPECT_TRUE(problems[i].startsWith("Cant read/access " + path + ": ")) << problems[i].toStdString();
        } else {
            EXPECT_EQ(problems[i], expectedProblems[i]);
        }
    }
    ASSERT_EQ(images.Count(), int(shownRows.size()) + 1);
    // Items count from 1. The image held before loading stays first, and the loaded images follow
    // from item 2 in row order.
    EXPECT_EQ(images.Item(1)->path(), dir.filePath("held.dcm"));
    for (size_t i = 0; i < shownRows.size(); ++i)
        EXPECT_EQ(images.Item(int(i) + 2)->dicom().item(0x0004, 0x1500).text(), rows[shownRows[i]].fileName)
            << "image " << i + 2;
}
