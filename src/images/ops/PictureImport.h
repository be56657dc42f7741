#pragma once

#include "core/ops/OpenStudy.h"
#include "images/ops/DicomImport.h"

#include <QByteArray>
#include <QDateTime>

// What a file chosen for "Import non-DICOM" is.
enum class NonDicomKind { Picture, Clip, Unsupported };

struct NonDicomSource {
    NonDicomKind kind = NonDicomKind::Unsupported;
    QString baseName; // the file name up to its last "."; the whole name when it has no extension
    QString format;   // a picture's format as the DICOM layer takes it: "BMP", "JPEG", "PNG"
};

// The open dialog's filter ("description|patterns"): every extension the import converts, each once.
QString nonDicomDialogFilter();

// Judges a file by the extension after its name's last "." in any letter case ("scan.2024.JPG" is a JPEG), and a
// name without one by its first bytes (head): BMP and DIB, JPEG, PNG pictures, AVI clips.
NonDicomSource nonDicomSource(const QString& fileName, const QByteArray& head);

// A name no file of the folder has, reserved by creating the file empty: base name and ".dcm", else base name, "-2",
// "-3", ... and ".dcm". A backslash or control character of the base name becomes "_", so the file can be stored and
// burned. Empty when none can be made.
QString claimConvertedName(const QString& folder, const QString& baseName);
// Removes the names claimConvertedName reserved in the folder before the given time and a run that ended never
// filled: empty ".dcm" files. The number removed.
int removeUnfinishedConversions(const QString& folder, const QDateTime& before);

// Converts a picture or cine clip into a Secondary Capture image of the open study (a clip into a multi-frame
// one), written to a new file of the temporary folder. The study's image number advances by one and then by the
// header filler's one, and the image carries the result; a file that cannot be read or converted changes neither
// the number nor any file. The row is ("New", "Image", "localtemp", "", the temporary folder, the file's name).
ImportedFile ImportNonDicomFile(
    const QString& path, OpenStudy& study, const QString& companyName, const QString& temporaryFolder);
