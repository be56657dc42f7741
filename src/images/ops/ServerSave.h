#pragma once

#include "images/ops/clsTransaction.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace platform {
class Database;
}

// Storing a study's new files on the image server: the folder levels
// <server root>/<server folder>/<modality>/yyyy/yyyy-mm-dd/<accession number>, one copy per file and one tblFile
// row per stored file.

// Why the text cannot be one plain folder or file name (empty, "." or "..", a separator, a control character);
// "" when it can.
QString folderNameProblem(const QString& name);

// Creates the folder when it is missing; its parent must exist. "" or the failure's description.
QString EnsureFolder(const QString& path);

struct ServerFolderPlan {
    QString serverName;    // the image server root
    QString serverFolder;  // the folder under the root
    QString modality;      // the station's modality code
    QString transNo;       // the open study's accession number
    QDate date;            // the save's date, read once so that the year and day levels agree
};

struct PreparedFolder {
    clsTransaction paths;
    // A level that cannot be made (no server root, a modality or accession number that is no plain folder name,
    // or a folder the system refuses: "<description>. Check <path>. Nothing was saved."): the one message to show,
    // and nothing is to be copied or recorded.
    QString refusal;
};

// Makes the modality, year, date and accession levels that are missing; one made by another station meanwhile is
// taken as it is. The root and the folder under it are never made here.
PreparedFolder PrepareServerFolder(const ServerFolderPlan& plan);

// The values of the tblFile rows of one save, the same for each file.
struct FileRecord {
    QString transNo;
    QString serverName;
    QString serverFolder;  // server folder and modality
    QString compName;
    QString userId;
};

struct FileToSave {
    QString source;    // the local file
    QString fileName;  // its name in the server folder
};

// Stores the files in the prepared folder in order and records each, stopping at the first failure: "" when every
// file is stored and recorded, else the message to show.
// Each copy is written under a temporary name and renamed once complete, so the folder never holds a partial file
// under an image's name. A file of that name already there is taken when its content is the same and refused
// otherwise. A row is inserted only once its stored file is complete, and an existing row of the same study, folder
// and file name serves again, so a repeated save records no file twice. The rows go in one transaction: kept when
// a copy fails, undone when the database fails (their files stay, with any copied ahead of the failed row, and the
// next save records them). The copying runs on a thread of its own while the rows are written.
QString SaveImgVid(
    platform::Database& db, const FileRecord& record, const clsTransaction& paths, const QVector<FileToSave>& files);

// The message of a failed copy, followed by the system's description naming the file. A failure of the database
// says so instead.
inline const QString kCannotWrite = QStringLiteral("Cannot write to server. Check permissions.");
