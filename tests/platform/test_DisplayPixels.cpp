/*
 * Tests DisplayPixels::shapeOf, which works out width, height, frame count and monochrome from the
 * attributes, against the pixels that build() actually decodes. The fixture's two read overloads
 * write raw bytes or a TestImageSpec to a temporary .dcm file. They return null when
 * DicomImage::read fails. The images checked are the variant files, three generated specs and a
 * photometric name spelt in an unusual way. A second test deletes or spoils one attribute at a
 * time and expects shapeOf to fail with its error prefix while build refuses the image too.
 */
#include "platform/DicomImage.h"
#include "platform/DicomToolkit.h"
#include "platform/DisplayPixels.h"
#include "support/DicomVariants.h"
#include "support/TestDicomFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <gtest/gtest.h>

using platform::DicomImage;
using platform::DisplayPixels;

namespace {

class DisplayPixelsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    std::unique_ptr<DicomImage> read(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name + QStringLiteral(".dcm"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        out.close();
        auto image = std::make_unique<DicomImage>();
        // A null result lets a caller skip a file that cannot be read instead of failing.
        return image->read(path).ok() ? std::move(image) : nullptr;
    }

    std::unique_ptr<DicomImage> read(const QString& name, const TestImageSpec& spec)
    {
        const QString path = dir.filePath(name + QStringLiteral(".dcm"));
        EXPECT_EQ(writeTestImage(path, spec), "");
        auto image = std::make_unique<DicomImage>();
        return image->read(path).ok() ? std::move(image) : nullptr;
    }
};

void expectShapeOfTheDecodedPixels(DicomImage& image, const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    // The pixel check must pass before the shape is compared.
    ASSERT_TRUE(image.checkPixels().ok());
    // A null error pointer is passed because only success matters here.
    const auto shape = DisplayPixels::shapeOf(image, nullptr);
    ASSERT_TRUE(shape);
    QString error;
    const auto pixels = DisplayPixels::build(image, &error);
    ASSERT_TRUE(pixels) << error.toStdString();
    EXPECT_EQ(shape->width, pixels->width());
    EXPECT_EQ(shape->height, pixels->height());
    EXPECT_EQ(shape->frames, pixels->frameCount());
    EXPECT_EQ(shape->monochrome, pixels->isMonochrome());
}

}

TEST_F(DisplayPixelsTest, TheShapeReadFromTheAttributesIsTheShapeOfTheDecodedPixels)
{
    for (const variants::DicomFile& file : variants::goodFiles()) {
        // A deflated data set is not read at all.
        if (auto image = read(file.name, file.bytes))
            expectShapeOfTheDecodedPixels(*image, file.name);
    }

    // Judging by the values, a spec gives width, height, photometric, bits, frames and samples.
    // For example, 2x2 pixels over 3 frames needs 12 values, and 2x1 RGB pixels with 3 samples
    // each need 6.
    TestImageSpec inverted {3, 2, "MONOCHROME1", 16, 1, {1, 2, 3, 4, 5, 6}};
    TestImageSpec frames {2, 2, "MONOCHROME2", 8, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    TestImageSpec colour {2, 1, "RGB", 8, 1, {10, 20, 30, 40, 50, 60}};
    for (const auto& [name, spec] :
        {std::pair {"inverted", inverted}, std::pair {"frames", frames}, std::pair {"colour", colour}}) {
        auto image = read(name, spec);
        ASSERT_TRUE(image);
        expectShapeOfTheDecodedPixels(*image, name);
    }

    // The toolkit reads the name without its spaces and underscores, in any letter case.
    auto spelt = read("spelt", TestImageSpec {2, 2, "MONOCHROME2", 8, 1, {1, 2, 3, 4}});
    ASSERT_TRUE(spelt);
    // This sets Photometric Interpretation (0028,0004), and shapeOf must accept the spelling that
    // the toolkit accepts.
    ASSERT_TRUE(spelt->add(0x0028, 0x0004, "monochrome_2").ok());
    expectShapeOfTheDecodedPixels(*spelt, "monochrome_2");
}

// What the toolkit refuses to show is refused from the attributes, before anything is decoded.
TEST_F(DisplayPixelsTest, AnImageTheToolkitCannotShowHasNoShape)
{
    const struct {
        const char* name;
        quint16 element; // removed from group 0028 or 7FE0
        const char* photometric;
    } cases[] = {{"no pixel data", 0x0010, nullptr}, {"no Photometric Interpretation", 0x0004, nullptr},
        {"an unknown Photometric Interpretation", 0, "GREEN"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = read("plain", TestImageSpec {2, 2, "MONOCHROME2", 8, 1, {1, 2, 3, 4}});
        ASSERT_TRUE(image);
        // A photometric value means overwriting the attribute. Otherwise the element is deleted.
        if (c.photometric)
            ASSERT_TRUE(image->add(0x0028, 0x0004, c.photometric).ok());
        else
            platform::toolkitFile(*image).getDataset()->findAndDeleteElement(
                DcmTagKey(c.element == 0x0010 ? 0x7fe0 : 0x0028, c.element));
        QString error;
        EXPECT_FALSE(DisplayPixels::shapeOf(*image, &error));
        // Every refusal shares this prefix, and the reason follows in parentheses.
        EXPECT_TRUE(error.startsWith("no displayable image (")) << error.toStdString();
        EXPECT_FALSE(DisplayPixels::build(*image, nullptr)) << "the toolkit refuses it too";
    }
}
