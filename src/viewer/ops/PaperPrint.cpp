/*
 * Lays out and prints the viewer's images on paper, six to a page in three rows of two, under a
 * three-line patient header. paperPrintHeader fills the header's texts from the open study.
 * paperPrintLayout places numbers and pictures in twips using only the image sizes and the page
 * size. paintPaperPrint measures the sheet in twips, asks for the layout, and converts twips to
 * device dots while drawing. It starts a new page and repeats the header at every sixth image.
 */
#include "viewer/ops/PaperPrint.h"

#include "core/ops/OpenStudy.h"
#include "platform/DateText.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kPerPage = 6;
constexpr int kPictureMargin = 7000;  // the page width less this is a picture's width
constexpr int kFirstRowY = 1500;
constexpr int kRowGap = 500;
constexpr int kRowsPerPage = 3;
constexpr int kLeftNumberX = 100;
constexpr int kRightNumberX = 5700;
constexpr int kPictureAfterNumber = 350;

// The header's lines: labels at x = 250 and 6250, values at 2000 and 8000.
struct HeaderLine {
    int y;
    const char* leftLabel;
    // Pointers to members let one table drive both header columns.
    QString PaperPrintHeader::*leftValue;
    const char* rightLabel;
    QString PaperPrintHeader::*rightValue;
};
const HeaderLine kHeader[] = {
    {400, "Patient ID: ", &PaperPrintHeader::patientId, "Age : ", &PaperPrintHeader::age},
    {700, "Patient Name: ", &PaperPrintHeader::patientName, "Type of Exam: ", &PaperPrintHeader::exam},
    {1000, "Trans. No.: ", &PaperPrintHeader::transNo, "Trans. Date: ", &PaperPrintHeader::transDate},
};

// A picture's size in twips for an image of that size: the full width, or less to keep within the height.
QSize pictureSize(const QSize& image, int width, int maxHeight)
{
    if (image.width() <= 0 || image.height() <= 0 || width <= 0 || maxHeight <= 0)
        return {};
    // With a width of 5000 twips, a 512x256 image is 2500 high. If maxHeight is 2000, it becomes
    // 4000 by 2000 instead.
    const int height = int(std::lround(double(width) * image.height() / image.width()));
    if (height <= maxHeight)
        return {width, height};
    return {std::max(1, int(std::lround(double(maxHeight) * image.width() / image.height()))), maxHeight};
}

}

PaperPrintHeader paperPrintHeader(const OpenStudy& study, const QDate& today)
{
    PaperPrintHeader header;
    header.patientId = study.hospNum;
    // The age is the difference of the years alone: born in December 2000 and printed in January
    // 2024 gives 24.
    if (study.birthDate.isValid())
        header.age = QStringLiteral("%1 (%2)")
                         .arg(today.year() - study.birthDate.year())
                         .arg(datetext::text(study.birthDate));
    // The name reads "Last, First Middle"; an empty middle name leaves a trailing space.
    header.patientName = study.lastName + QStringLiteral(", ") + study.firstName + QLatin1Char(' ') + study.middleName;
    header.exam = study.examName;
    header.transNo = study.transNo;
    header.transDate = datetext::text(study.transDate);
    return header;
}

QVector<PrintedPicture> paperPrintLayout(const QVector<QSize>& imageSizes, const QSize& pageTwips)
{
    const int width = pageTwips.width() - kPictureMargin;
    // An A4 portrait sheet of 595x842 points is 11900x16840 twips, giving a width of 4900 and a
    // maxHeight of 15340/3 - 500 = 4613.
    const int maxHeight = (pageTwips.height() - kFirstRowY) / kRowsPerPage - kRowGap;
    QVector<PrintedPicture> layout;
    int rowY = kFirstRowY;
    int rowHeight = 0;
    for (int i = 0; i < imageSizes.size(); ++i) {
        const bool left = i % 2 == 0;
        // Each page restarts at the first row. Each later left-hand picture moves down by the
        // previous row's tallest picture plus the gap.
        if (i % kPerPage == 0) {
            rowY = kFirstRowY;
            rowHeight = 0;
        } else if (left) {
            rowY += rowHeight + kRowGap;
            rowHeight = 0;
        }
        const QSize size = pictureSize(imageSizes[i], width, maxHeight);
        rowHeight = std::max(rowHeight, size.height());
        const int numberX = left ? kLeftNumberX : kRightNumberX;
        // Numbers are one-based and the page index is zero-based, so number 7 is the first of page
        // 1.
        layout.push_back({i + 1, i / kPerPage, QPoint(numberX, rowY),
                          size.isEmpty() ? QRect() : QRect(QPoint(numberX + kPictureAfterNumber, rowY), size)});
    }
    return layout;
}

QString paintPaperPrint(
    QPagedPaintDevice& device, QPainter& painter, const PaperPrintHeader& header, const ViewerImages& images)
{
    const QPageLayout page = device.pageLayout();
    const QRectF sheet = page.fullRect(QPageLayout::Point);
    // A point is 20 twips.
    const QSize pageTwips(int(std::lround(sheet.width() * 20)), int(std::lround(sheet.height() * 20)));
    QVector<QSize> sizes;
    for (const auto& image : images)
        sizes.push_back(QSize(image->width(), image->height()));
    const QVector<PrintedPicture> layout = paperPrintLayout(sizes, pageTwips);

    // Twips become device dots at the logical DPI, 1440 twips to an inch.
    const double dotsX = device.logicalDpiX() / 1440.0;
    const double dotsY = device.logicalDpiY() / 1440.0;
    const auto at = [dotsX, dotsY](const QPoint& twips) { return QPointF(twips.x() * dotsX, twips.y() * dotsY); };
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    // The ascent is measured on the device, so text tops line up with the twip positions at the
    // printer's resolution.
    const double ascent = QFontMetricsF(font, &device).ascent();
    // Each text stands with its top at the position, as a printed line does.
    const auto text = [&](int x, int y, const QString& line) {
        painter.drawText(at(QPoint(x, y)) + QPointF(0, ascent), line);
    };

    painter.save();
    // The painter starts at the printable area's corner; the positions are from the sheet's.
    painter.translate(-QPointF(page.paintRectPixels(device.logicalDpiX()).topLeft()));
    painter.setFont(font);
    painter.setPen(Qt::black);
    QString error;
    for (const PrintedPicture& placed : layout) {
        // Numbers 1, 7, 13 and so on open a page and get the header.
        if (placed.number % kPerPage == 1) {
            // A new page is requested only from the second page on. A refusal stops printing and
            // names the page.
            if (placed.page > 0 && !device.newPage()) {
                error = QStringLiteral("The printer did not start page %1.").arg(placed.page + 1);
                break;
            }
            for (const HeaderLine& line : kHeader) {
                text(250, line.y, QLatin1String(line.leftLabel));
                text(2000, line.y, header.*line.leftValue);
                text(6250, line.y, QLatin1String(line.rightLabel));
                text(8000, line.y, header.*line.rightValue);
            }
        }
        text(placed.numberAt.x(), placed.numberAt.y(), QString::number(placed.number));
        if (placed.picture.isEmpty())
            continue;
        // An image that cannot be drawn leaves its place empty.
        const QImage picture = images.Item(placed.number)->picture(0);
        if (!picture.isNull())
            painter.drawImage(QRectF(at(placed.picture.topLeft()), at(placed.picture.bottomRight() + QPoint(1, 1))),
                              picture);
    }
    painter.restore();
    return error;
}
