#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// What dcmprscp (see peers::startDcmprscp) stored of the films it printed, read back with DCMTK.
namespace peers {

struct PrintedImage {
    int position = 0;    // Image Box Position
    QString photometric;
    int width = 0;
    int height = 0;
    QByteArray grey;     // 8-bit grey values, rendered over the image's whole stored range
};

struct PrintedFilm {
    QString displayFormat;
    QString orientation;
    QString filmSize;
    QString magnification;
    std::vector<PrintedImage> images;  // in box position order
};

// Every Stored Print object in folder/database with the Hardcopy Grayscale images its boxes refer to, ordered
// by the number of images (most first).
std::vector<PrintedFilm> readPrintedFilms(const QString& folder);

}
