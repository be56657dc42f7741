#pragma once

#include <QString>

namespace platform {
class DicomImage;
struct DicomResult;
}

// The DICOM file of one still in a folder: "<accession>-<time stamp>-<running number>.dcm".
struct StillFiles {
    StillFiles(const QString& folder, const QString& transNo, const QString& stamp, int number);

    QString folder;
    QString baseName;
    QString dcmName;
    QString dcmPath;
};

// The files of the next running number whose files are not in the folder: the capture windows count each on their
// own, so a name another window took in the same second is passed over, never written over. Advances counter.
StillFiles nextStillFiles(const QString& folder, const QString& transNo, const QString& stamp, short& counter);

// The JPEG quality of every still.
constexpr int kStillJpegQuality = 100;

// Writes the still's PS3.10 file in JPEG Extended at kStillJpegQuality, complete or not at all. Its Referenced File ID
// (0004,1500), which links the viewer's image to its list row, stays out of the file: a file name is no valid
// value for it there.
platform::DicomResult writeStillFile(platform::DicomImage& image, const QString& path);
