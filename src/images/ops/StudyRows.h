#pragma once

#include "images/ops/ImageListFile.h"

#include <QString>
#include <QStringList>
#include <vector>

class StudySession;
namespace platform {
class Database;
}

// The open study's image list as its operations change it: the rows live in the study session, the list's grid
// shows them. Each returns the messages to show, in order, so the window says them.

// The station's values the rows' operations need: where the files lie (the image server root with its image path
// override, see storedFilePath, and the temporary folder the workstation makes its capture files in) and what a
// save records (the folder under the root, the modality, this computer and the signed-in user).
struct ImageStation {
    QString serverName;
    QString overrideSwitch;
    QString tempFolder;
    QString serverFolder;
    QString modality;
    QString compName;
    QString userId;
};

// The full path of a row's file: a "New" row's local file, a "Saved" row's stored file; "" for a row of another
// status.
QString rowFilePath(const ImageListRow& row, const ImageStation& station);
// Every row as sending and opening see it, in list order.
std::vector<ImageListFile> listFiles(const StudySession& session, const ImageStation& station);

// Replaces the rows by the open study's stored files (none when no study is open); the message to show when they
// could not be read, and the list is then empty.
QStringList LoadStudyRows(StudySession& session, platform::Database& db, const ImageStation& station);

struct RowsSaved {
    // True when every new file was stored and recorded and the rows were loaded afresh.
    bool saved = false;
    QStringList messages;
};

// Stores the "New" rows' files in the study's server folder and records them (see PrepareServerFolder and
// SaveImgVid), then loads the rows afresh.
RowsSaved SaveNewRows(StudySession& session, platform::Database& db, const ImageStation& station);

// Drops the "New" rows and their images in the viewer, deleting the files the workstation made for them in its
// temporary folder; files of the user's own stay.
QStringList DiscardNewRows(StudySession& session, const ImageStation& station);

// Deletes one row (from 0): its file (a "New" row's only when the workstation made it), a "Saved" row's tblFile row,
// its image in the viewer. A file that cannot be deleted keeps its row (and record), and the message names it.
QStringList DeleteRow(StudySession& session, platform::Database& db, int index, const ImageStation& station);
