#pragma once

#include "core/ops/DicomOptions.h"
#include "platform/PrintScu.h"

#include <QString>

class ViewerImages;

// The film the options ask for, in DICOM terms, or why it cannot be asked for.
struct FilmChoice {
    platform::FilmSettings film;
    QString error;
};

// Reads the print format as STANDARD\columns,rows (1 to 10 each) and the orientation as PORTRAIT or LANDSCAPE.
// Film size and magnification go upper-cased, as DICOM's terms are: the options' "14INx17IN" becomes "14INX17IN",
// and their "LINEAR", which is no DICOM term, becomes "BILINEAR". An empty one is left out of the request.
FilmChoice filmFromOptions(const DicomOptions& options);

// What a print from the viewer leaves for the window to say in a message box; "" for nothing.
struct ViewerPrintOutcome {
    QString message;
    int filmsPrinted = 0;
};

// "Dicom Print" once the user agreed: every image of the viewer, in its order, on the printer of the options,
// columns x rows images to a film. Settings that cannot be printed are refused before any association.
ViewerPrintOutcome PrintAllImages(const DicomOptions& options, const ViewerImages& images);
