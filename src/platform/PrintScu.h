#pragma once

#include "platform/DicomNode.h"

#include <QString>
#include <vector>

namespace platform {

class DicomImage;

// One film as the printer is asked for it, in DICOM terms.
struct FilmSettings {
    int columns = 1;        // Image Display Format STANDARD\columns,rows
    int rows = 1;
    QString orientation;    // Film Orientation: "PORTRAIT" or "LANDSCAPE"
    QString filmSize;       // Film Size ID
    QString magnification;  // Magnification Type

    int imagesPerFilm() const { return columns * rows; }
    // "STANDARD\c,r, PORTRAIT, 8INX10IN, NONE": the values sent, for error texts.
    QString describe() const;
};

struct PrintResult {
    QString error;         // the step that failed and the values sent; "" when every film was printed
    int filmsPrinted = 0;  // films the printer accepted a print request for, before any failure

    bool ok() const { return error.isEmpty(); }
};

// Client of a DICOM printer for Basic Grayscale Print Management, the one meta class DCMTK's print client speaks.
// One print is one association; each film gets a film session of its own (printers take one film box per
// session): film session, film box, one image box per image, print, delete. Colour images go as grey, multi-frame
// images as their first frame. A step that fails aborts the association: no film is printed twice, and the error
// names the step and the values sent. With no images the association is opened and released, printing nothing.
// Blocking: call from one thread. The images are only read: each is decoded from a copy of its own.
class PrintScu {
public:
    explicit PrintScu(DicomNode node, DicomTimeouts timeouts = {});

    PrintResult print(const std::vector<const DicomImage*>& images, const FilmSettings& film);

private:
    DicomNode m_node;
    DicomTimeouts m_timeouts;
};

}
