#pragma once

#include <QString>

class ViewerImages;
namespace platform {
class Database;
}

// The steps of deleting one file of the image list. Each returns "" or the failure's description, so the delete
// can show it and go on with the next step.

// True when the path names an entry inside the folder, judged on canonical paths (links and "..", resolved), so
// a path that only looks as if it were inside does not count. The entry itself need not exist.
bool liesInside(const QString& path, const QString& folder);

// Deletes a file; a read-only file is not forced.
QString DeleteStoredFile(const QString& path);

// Deletes the tblFile row of that file_id.
QString DeleteFileRow(platform::Database& db, const QString& fileId);

// Removes the first image whose Referenced File ID (0004,1500) has fileName as its first value; false when none has.
bool RemoveViewerImage(ViewerImages& images, const QString& fileName);
