#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class DcmTagKey;

// The "Error" lines of the DICOM validator (dciodvfy) about the file.
QStringList validatorErrors(const QString& path);
// A value of the file's meta information (the transfer syntax, the SOP class and instance); "(unreadable)" when the
// file cannot be read.
QString metaText(const QString& path, const DcmTagKey& key);
// The Referenced File IDs of a DICOMDIR's image records, in directory order; one "(unreadable: ...)" line when it
// cannot be read.
QStringList listedFiles(const QString& dicomdir);
// The attributes, as "(gggg,eeee)", that one file's data set (not its file header) holds and the other's does not,
// or holds with another value; Pixel Data is left to storedPixelData. "(unreadable)" when a file cannot be read.
QStringList datasetDifferences(const QString& path, const QString& otherPath);
// The file's Pixel Data as it is stored: the bytes of its fragments for compressed pixels; empty when it has none.
QByteArray storedPixelData(const QString& path);
