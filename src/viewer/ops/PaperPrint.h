#pragma once

#include <QDate>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

struct OpenStudy;
class QPagedPaintDevice;
class QPainter;
class ViewerImages;

// The values of the three header lines over every printed page.
struct PaperPrintHeader {
    QString patientId;
    QString age;
    QString patientName;
    QString exam;
    QString transNo;
    QString transDate;
};
// From the open study: the patient id as the header filler writes it, the age as whole calendar years to today's
// year followed by the birth date, the name as "Last, First Middle", the exam, accession number and study date.
PaperPrintHeader paperPrintHeader(const OpenStudy& study, const QDate& today);

// Where one image goes on the printout, in twips (1/1440 inch) from the top left corner of its page.
struct PrintedPicture {
    int number = 0;  // from 1 over the whole print
    int page = 0;    // from 0
    QPoint numberAt;
    QRect picture;   // empty for an image without pixels
};
// Six images to a page in two columns, for images of these sizes in pixels on pages of that size in twips.
// A picture is the page's width less 7000 twips wide and keeps its image's shape, scaled down where needed to fit
// a third of the page below the header; a row starts below the taller picture of the row above.
QVector<PrintedPicture> paperPrintLayout(const QVector<QSize>& imageSizes, const QSize& pageTwips);

// Paints every image as the viewer shows it (window applied, first frame) onto the device, six to a page under the
// header in Courier 10 point. The painter is active on the device; positions are taken from the sheet's top left
// corner. "" or why the printout stopped.
QString paintPaperPrint(
    QPagedPaintDevice& device, QPainter& painter, const PaperPrintHeader& header, const ViewerImages& images);
