#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// DICOM files of many kinds made on the spot with DCMTK: small images in every transfer syntax DCMTK writes here
// (8 and 16 bits, signed, colour, several frames), and hostile ones whose header claims more pixels than they
// hold. The viewer tests read them and they seed the fuzzer of the reading path.
namespace variants {

struct DicomFile {
    QString name;     // says what the file is, usable as a file name
    QByteArray bytes; // a whole PS3.10 file
};

// Images that read and display correctly, each in every syntax that can hold it.
std::vector<DicomFile> goodFiles();

// Files whose pixel description does not match the pixel data present; each must be refused.
std::vector<DicomFile> hostileFiles();

// The first half of each good file.
std::vector<DicomFile> truncatedFiles();

}
