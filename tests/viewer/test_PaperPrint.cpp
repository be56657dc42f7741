/*
 * Tests the paper print of viewer images. paperPrintLayout places numbered pictures on a sheet
 * measured in twips, paintPaperPrint draws the header and pictures through a QPainter, and
 * paperPrintHeader builds the header text from an OpenStudy. The layout tests check positions
 * arithmetically. The print test writes a Letter PDF and reads it back with the pdfinfo and
 * pdftoppm tools and the pdfText helper, checking the page count, header labels, picture numbers
 * and colours at known points.
 */
#include "core/ops/OpenStudy.h"
#include "platform/DateText.h"
#include "support/PdfText.h"
#include "support/QtPrint.h"
#include "support/StudyStills.h"
#include "viewer/ops/PaperPrint.h"
#include "viewer/ops/ViewerImages.h"

#include <QImage>
#include <algorithm>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A Letter sheet in twips.
const QSize kLetter(12240, 15840);

// Values in the field order of PaperPrintHeader: patient ID, age, name, exam, transcription number
// and date. The print test searches the PDF text for them.
PaperPrintHeader header()
{
    return {QStringLiteral("H-77"), QStringLiteral("65 (7/4/1961)"), QStringLiteral("DOE, JANE Q"),
            QStringLiteral("Abdomen"), QStringLiteral("88"), QStringLiteral("12/15/2026")};
}

// Prints the images to a Letter PDF with the sheet as the page, as the printer is set up.
QString printToPdf(const ViewerImages& images, const QString& path)
{
    QPdfWriter pdf(path);
    // Zero margins make the page the whole sheet, so layout twips map straight onto page
    // positions.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&pdf);
    const QString error = paintPaperPrint(pdf, painter, header(), images);
    // The painter is ended before returning, so the PDF is finished on disk before pdfPages or
    // pdfText read it.
    painter.end();
    return error;
}

// Runs pdfinfo and reads its "Pages:" line. mid(6) skips those six characters. The result is -1 if
// the tool is missing, times out after 30 s or prints no such line.
int pdfPages(const QString& path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Page n (from 1) of the PDF at 72 dots per inch: a dot is 20 twips.
QImage pdfPage(const QString& path, int page, const QString& prefix)
{
    // -singlefile writes exactly prefix + ".png" with no page suffix. If rendering fails, the
    // QImage read back is null.
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                              QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                              QString::number(page), QStringLiteral("-singlefile"), path, prefix});
    render.waitForFinished(30000);
    return QImage(prefix + QStringLiteral(".png"));
}

}

// Seven 640 x 480 pictures, six to a page, in two columns of three rows on Letter.
TEST(PaperPrint, SixToAPageInTwoColumnsAtTheirPlaces)
{
    const QVector<QSize> sizes(7, QSize(640, 480));
    const QVector<PrintedPicture> layout = paperPrintLayout(sizes, kLetter);
    ASSERT_EQ(layout.size(), 7);
    // W = 12240 - 7000; H = W * 480 / 640.
    const int rows[] = {1500, 1500, 5930, 5930, 10360, 10360, 1500};
    // Each row starts 500 twips below the row above: 1500 + 3930 + 500 = 5930, then 5930 + 3930 +
    // 500 = 10360. Picture 7 starts the second page at 1500.
    for (int i = 0; i < 7; ++i) {
        const PrintedPicture& placed = layout[i];
        const int numberX = i % 2 == 0 ? 100 : 5700;
        EXPECT_EQ(placed.number, i + 1);
        EXPECT_EQ(placed.page, i / 6) << i;
        EXPECT_EQ(placed.numberAt, QPoint(numberX, rows[i])) << i;
        // The picture starts 350 twips right of its number, so it spans x 450 or 6050.
        EXPECT_EQ(placed.picture, QRect(numberX + 350, rows[i], 5240, 3930)) << i;
    }
    // QRect::right() is left + width - 1, hence the + 1: 450 + 5240 = 5690 and 6050 + 5240 =
    // 11290.
    EXPECT_EQ(layout[0].picture.right() + 1, 5690);
    EXPECT_EQ(layout[1].picture.right() + 1, 11290);
}

TEST(PaperPrint, PicturesKeepTheirShapeAndRowsNeverOverlap)
{
    struct Case {
        const char* what;
        QVector<QSize> sizes;
    };
    const Case cases[] = {
        {"tall then short", {QSize(100, 200), QSize(640, 480), QSize(640, 480), QSize(640, 480)}},
        {"short then tall", {QSize(640, 480), QSize(100, 200), QSize(640, 480), QSize(100, 200)}},
        {"tall rows", QVector<QSize>(6, QSize(100, 300))},
        {"wide", {QSize(2000, 100), QSize(1, 1), QSize(640, 480)}},
    };
    for (const Case& c : cases) {
        const QVector<PrintedPicture> layout = paperPrintLayout(c.sizes, kLetter);
        ASSERT_EQ(layout.size(), c.sizes.size()) << c.what;
        for (int i = 0; i < layout.size(); ++i) {
            const QRect picture = layout[i].picture;
            // The shape of the image, within the rounding to whole twips; within the sheet.
            const double shape = double(c.sizes[i].height()) / c.sizes[i].width();
            // Rounding the width to a whole twip can move the height by up to the height-to-width
            // ratio, hence the tolerance of max(1, shape).
            EXPECT_NEAR(picture.height(), picture.width() * shape, std::max(1.0, shape)) << c.what << " " << i;
            // No picture is wider than a column's 5240 twips, even a 2000 x 100 image.
            EXPECT_LE(picture.width(), 5240) << c.what;
            EXPECT_TRUE(QRect(QPoint(), kLetter).contains(picture)) << c.what << " " << i;
            // Overlap is checked only between pictures on the same page.
            for (int j = 0; j < i; ++j)
                if (layout[j].page == layout[i].page)
                    EXPECT_FALSE(picture.intersects(layout[j].picture)) << c.what << " " << j << " and " << i;
        }
    }
    // An image twice as high as wide is printed twice as high as wide.
    const QRect tall = paperPrintLayout({QSize(320, 640)}, kLetter)[0].picture;
    EXPECT_EQ(tall.height(), 2 * tall.width());
    // A row starts 500 twips below the taller picture of the row above.
    const QVector<PrintedPicture> mixed = paperPrintLayout({QSize(640, 480), QSize(100, 200), QSize(640, 480)}, kLetter);
    // In the first row the 100 x 200 picture is the taller one, so the next row starts 500 below
    // its bottom.
    EXPECT_EQ(mixed[2].numberAt.y(), 1500 + mixed[1].picture.height() + 500);
}

// Seven images must give two pages and six images one page, and each page repeats the header.
TEST(PaperPrint, SevenImagesGiveTwoPagesEachUnderTheHeader)
{
    QTemporaryDir dir;
    for (const int count : {7, 6}) {
        ViewerImages images;
        OpenStudy study = stillsStudy();
        QImage red(64, 48, QImage::Format_RGB888);
        red.fill(QColor(220, 20, 20));
        for (int i = 0; i < count; ++i)
            images.Add(studyStill(study, red));
        const QString path = dir.filePath(QStringLiteral("print%1.pdf").arg(count));
        ASSERT_EQ(printToPdf(images, path), "");

        EXPECT_EQ(pdfPages(path), count == 7 ? 2 : 1);
        const QString text = pdfText(path);
        // The "Patient ID:" label appears once per page, which counts the headers.
        EXPECT_EQ(text.count(QStringLiteral("Patient ID:")), count == 7 ? 2 : 1) << text.toStdString();
        for (const QString& value : {QStringLiteral("Patient Name:"), QStringLiteral("DOE, JANE Q"),
                                     QStringLiteral("Age :"), QStringLiteral("65 (7/4/1961)"),
                                     QStringLiteral("Type of Exam:"), QStringLiteral("Abdomen"),
                                     QStringLiteral("Trans. No.:"), QStringLiteral("Trans. Date:"),
                                     QStringLiteral("12/15/2026")})
            EXPECT_TRUE(text.contains(value)) << value.toStdString();
    }
    // The second page holds image 7 alone, at the top left under its header.
    const QString path = dir.filePath(QStringLiteral("print7.pdf"));
    // pdfText separates pages with form feeds.
    const QStringList pages = pdfText(path).split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 2);
    // A line holding only one digit is taken as a picture number. This is enough for numbers up to
    // 7.
    const auto numbers = [](const QString& page) {
        QStringList found;
        for (const QString& line : page.split(QLatin1Char('\n')))
            if (QRegularExpression(QStringLiteral("^[0-9]$")).match(line.trimmed()).hasMatch())
                found << line.trimmed();
        return found;
    };
    EXPECT_EQ(numbers(pages[0]), QStringList({"1", "2", "3", "4", "5", "6"})) << pages[0].toStdString();
    EXPECT_EQ(numbers(pages[1]), QStringList {"7"}) << pages[1].toStdString();

    // At 72 dots per inch a dot is 20 twips: the left picture spans 450 to 5690 across, from 1500 down.
    const QImage second = pdfPage(path, 2, dir.filePath(QStringLiteral("page2")));
    // At 72 dots per inch Letter is 12240 / 20 by 15840 / 20 = 612 x 792 dots.
    ASSERT_EQ(second.size(), QSize(612, 792));
    // Dot (150, 150) is twip (3000, 3000), inside the picture at x 450 to 5690 and y 1500 to 5430,
    // so it must be red.
    EXPECT_EQ(second.pixelColor(150, 150).red() > 180 && second.pixelColor(150, 150).green() < 80, true);
    // Dot 20 is twip 400, left of the picture. Dot 300 is twip 6000, in the gap before the second
    // column. Dot 450 is twip 9000, where a second-column picture would be. All must stay white on
    // a page holding one image.
    EXPECT_EQ(second.pixelColor(20, 150), QColor(Qt::white));
    EXPECT_EQ(second.pixelColor(300, 150), QColor(Qt::white));
    EXPECT_EQ(second.pixelColor(450, 150), QColor(Qt::white));
}

TEST(PaperPrint, TheHeaderComesFromTheOpenStudy)
{
    OpenStudy study = stillsStudy();
    study.birthDate = QDate(1961, 12, 31);

    const PaperPrintHeader printed = paperPrintHeader(study, QDate(2027, 1, 2));
    EXPECT_EQ(printed.patientId, "H-77");
    // Calendar years from the birth year to this year, whatever the day.
    EXPECT_EQ(printed.age, QStringLiteral("66 (%1)").arg(datetext::text(study.birthDate)));
    // The name keeps its non-ASCII letters as the study holds them.
    EXPECT_EQ(printed.patientName, "ÇELIK, ÜMIT ŞENER");
    EXPECT_EQ(printed.exam, "Abdomen");
    EXPECT_EQ(printed.transNo, "88");
    EXPECT_EQ(printed.transDate, datetext::text(QDate(2026, 12, 15)));

    study.birthDate = QDate();
    // An invalid birth date gives an empty age.
    EXPECT_EQ(paperPrintHeader(study, QDate(2027, 1, 2)).age, "");
}
