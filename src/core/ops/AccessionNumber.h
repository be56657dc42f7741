#pragma once

#include <QString>

// The accession number names the study's folder and its files on the image server and in the local folders.
namespace accession {

// True when the number can be a folder and file name: no path separator, no "..", no control character and
// none of the characters that no file name may hold on any platform the image server may run on.
bool usableAsFileName(const QString& number);

// The message shown when it cannot.
QString unusableMessage();

// The images of a study carry the number as Accession Number and Study ID, which hold at most 16 characters.
constexpr int kLongestInImages = 16;
QString tooLongMessage();

}
