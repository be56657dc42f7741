#pragma once

#include <QString>
#include <QVector>

// Small DICOM image files made on the spot with DCMTK, for tests that read and display images.
struct TestImageSpec {
    int columns = 0;
    int rows = 0;
    QString photometric = "MONOCHROME2";  // or "MONOCHROME1", "RGB"
    int bitsAllocated = 8;                // 8 or 16; all bits are stored
    int frames = 1;
    // Sample values in file order: frame by frame, row by row, colour by pixel (R, G, B).
    QVector<int> samples;
    // Window centre and width to store with the image, if any.
    QString windowCenter;
    QString windowWidth;
    bool isSigned = false;               // Pixel Representation 1
    QString sopClass;                    // Secondary Capture when empty
    QString pixelSpacing;                // "row\\column" in mm, if any
    bool voiLut = false;                 // a VOI LUT Sequence with one linear table
    QString patientName;
};

// Writes the image as a Part-10 file in Explicit VR Little Endian; "" on success, else the reason.
QString writeTestImage(const QString& path, const TestImageSpec& spec);
