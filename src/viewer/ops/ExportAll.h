#pragma once

#include <QString>
#include <optional>

class ViewerImages;

// The folder "Export All" writes into, from the answer to its prompt: cancelled, refused with the reason, or the
// folder. An empty answer, the root folder and a path that is not a full one are refused.
struct ExportFolder {
    bool cancelled = false;
    QString refusal;
    QString path;

    bool ok() const { return !cancelled && refusal.isEmpty(); }
};
ExportFolder exportFolder(const std::optional<QString>& answer);

// The most images one export holds: the image counter of the file IDs is a 16-bit number.
constexpr int kMaxExportImages = 32767;

// True when the folder holds an earlier export: a DICOMDIR, or image files in its IMAGES subfolder.
bool holdsExport(const QString& folder);
// Removes an earlier export from the folder: its DICOMDIR, the IMAGES/IMGn files and what an export killed while
// writing left under hidden names. "" or why not.
QString removeExport(const QString& folder);

// What "Export All" did: the images written and listed, and why it stopped early, if it did.
struct ExportAllResult {
    QString error;
    int written = 0;

    bool ok() const { return error.isEmpty(); }
};

// Writes every image into the folder's subfolder IMAGES as IMG1, IMG2, ... in Explicit VR Little Endian, then lists
// the written files in the folder's DICOMDIR (general-purpose profile); creates the folders as needed, and first
// removes what an export killed there left half written. A file that cannot be written or listed stops the export,
// and the error names it: the DICOMDIR then lists the files before it, and the folder holds no other file of this
// export. When no image could be written no DICOMDIR is written; when the DICOMDIR cannot be written (or does not
// read back listing every image) the images written for it are removed, and the error names the folder and why.
// The viewer's images are not changed.
ExportAllResult exportAll(const ViewerImages& images, const QString& folder);
