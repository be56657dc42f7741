#pragma once

#include "images/ops/ImageListFile.h"

#include <QStringList>
#include <functional>
#include <memory>

class ViewerImage;

// A file brought into the open study: its "New" row for the image list and its image for the viewer, or why not.
struct ImportedFile {
    QString error;
    QString note; // for the log: what of the file was left out
    ImageListRow row;
    std::shared_ptr<ViewerImage> image;

    bool ok() const { return error.isEmpty(); }
};

// Reads one DICOM file where it lies: it keeps its own header and UIDs, and the row ("New", "Image", "localtemp",
// its folder ending with "/", its name) points at it. The image carries the row's file name (tagWithRowFile).
// A DICOMDIR, or a file the DICOM layer refuses (claimed sizes are checked before anything is allocated), gives
// the reason.
ImportedFile ImportDicomFile(const QString& path);

// The folder a folder import reads: the typed text, with "/" appended when it does not end with one.
QString folderToImport(const QString& typed);
// Whether a folder import takes a file of this name: ".dcm" in any letter case.
bool isFolderImportName(const QString& fileName);

struct FolderListing {
    QString error;
    QStringList fileNames; // by name, as the listing of a Windows disc gives them
};
// The files of the folder (not its subfolders) that a folder import takes.
FolderListing ListFolderToImport(const QString& folder);

// What a folder import tells its window as it goes.
struct FolderImportSteps {
    std::function<void(const QString& line)> progress; // "starting", each file's path, "." after it, "done"
    std::function<void(ImportedFile file)> imported;   // each file read, in order
    // After each file: the window handles its events; false stops the import (its study is closing).
    std::function<bool()> carryOn;
    // Whether the study already lists the file at this path, or an image of this SOP Instance UID: such a file is
    // skipped (a folder imported again after a damaged file stopped it). Either may be left empty.
    std::function<bool(const QString& path)> pathListed;
    std::function<bool(const QString& instanceUid)> instanceListed;
};

struct FolderImportResult {
    int files = 0;    // the folder's DICOM files
    int imported = 0;
    int skipped = 0;  // already listed
    bool stopped = false; // carryOn said to stop
    QString error;        // the file that stopped the import and why, with how many were imported before it

    // "stopped after n of m files", for an import that carryOn stopped.
    QString stoppedLine() const;
};

// Imports the folder's DICOM files one by one. The first file that cannot be read ends the import; the files
// before it stay imported. Files already listed are skipped, and "n already listed, skipped" precedes "done".
FolderImportResult ImportFolder(const QString& typedFolder, const FolderImportSteps& steps);

// The log line for an imported DICOM file whose Patient ID is not the open study's; "" when it is the same.
QString otherPatientLine(const ImportedFile& file, const QString& studyPatientId);
