#pragma once

#include <QString>

// A row of the image list as the operations on the whole list see it.
struct ImageListFile {
    QString type;      // the Type cell as it stands
    QString fileName;  // the FileName cell
    QString path;      // the row's full path
};

// A row as its callers add it to the list, in their order of the values (not the columns').
struct ImageListRow {
    QString status;
    QString fileType;
    QString serverName;
    QString serverFolder;
    QString fileDir;
    QString fileName;
    QString fileId;
};

// A stored file's type: its extension after the last dot, "Image" for dcm and "Video" for avi in any letter case.
QString typeOfFile(const QString& fileName);

// The Type a file's first bytes show: "Image" for a DICOM file, "Video" for an AVI clip, "" for anything else
// or a file that cannot be read.
QString typeOfContent(const QString& path);

// What a row's Type makes of it, whatever its letter case: a DICOM file, a picture, a clip, or a row that opening
// and sending skip.
enum class ImageListKind { Image, Picture, Video, Other };

ImageListKind kindOf(const QString& type);
// DICOM files and pictures: the rows that opening shows in the viewer and that sending sends.
inline bool holdsImage(ImageListKind kind)
{
    return kind == ImageListKind::Image || kind == ImageListKind::Picture;
}

// The message for a file that cannot be read: "Cant read/access " and the path, and why when the file is there.
QString cannotReadMessage(const QString& path, const QString& why = {});
