#pragma once

#include <QString>

class ViewerImages;
namespace platform {
class Database;
}

// The steps of deleting one file of the image list.

// True when the path names an entry inside the folder, judged on canonical paths (links and "..", resolved), so
// a path that only looks as if it were inside does not count. The entry itself need not exist.
bool liesInside(const QString& path, const QString& folder);

// How deleting the file of one list row ended.
struct FileDeleted {
    // The list row goes: its file (and record) are gone now or were missing already.
    bool rowGoes = false;
    // "" or what to tell, naming the file.
    QString message;
};

// Deletes a file the workstation made for a "New" row; a read-only file is not forced.
FileDeleted DeleteLocalFile(const QString& path);

// Deletes a stored file and its tblFile row together, so neither is left without the other. The file is first
// renamed aside in its folder: that is the step a read-only folder or a locked file refuses, and the one a rename
// back undoes when the database then fails. Only after the row is gone is the renamed file removed; a file a crash
// left renamed aside with its row is taken up by the next delete of that row. A file missing from a folder that
// can be reached takes its row with it (a folder that cannot, an unmounted share, keeps both); a read-only file is
// not forced.
FileDeleted DeleteStoredImage(platform::Database& db, const QString& path, const QString& fileId);

// Removes the first image whose Referenced File ID (0004,1500) has fileName as its first value; false when none has.
bool RemoveViewerImage(ViewerImages& images, const QString& fileName);
