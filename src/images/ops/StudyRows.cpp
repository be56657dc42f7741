/*
 * Operations on the open study's image list, whose rows the StudySession holds. rowFilePath gives
 * each row's file: a "New" row's local path or a "Saved" row's stored path. SaveNewRows prepares
 * the server folder, has SaveImgVid copy and record the new files, and then reloads the list
 * through LoadStudyRows, so the stored files come back as "Saved" rows. Deleting removes a local
 * file only when it lies inside the station's temporary folder.
 */
#include "images/ops/StudyRows.h"

#include "core/ops/StudySession.h"
#include "images/ops/FileDelete.h"
#include "images/ops/ServerSave.h"
#include "images/ops/StoredFiles.h"
#include "images/ops/StoredPath.h"

#include <QDate>

namespace {

// Without an open study the accession number is empty.
QString openTransNo(const StudySession& session)
{
    return session.study() ? session.study()->transNo : QString();
}

void tellIfFailed(QStringList& messages, const QString& error)
{
    if (!error.isEmpty())
        messages << error;
}

}

QString rowFilePath(const ImageListRow& row, const ImageStation& station)
{
    if (row.status == QLatin1String("New"))
        return localPath(joinedPath({row.fileDir, row.fileName}));
    if (row.status != QLatin1String("Saved"))
        return {};
    return storedFilePath(
        row.serverName, row.serverFolder, row.fileDir, row.fileName, station.serverName, station.overrideSwitch);
}

std::vector<ImageListFile> listFiles(const StudySession& session, const ImageStation& station)
{
    std::vector<ImageListFile> files;
    for (const ImageListRow& row : session.rows())
        files.push_back({row.fileType, row.fileName, rowFilePath(row, station)});
    return files;
}

QStringList LoadStudyRows(StudySession& session, platform::Database& db, const ImageStation& station)
{
    StoredFiles stored = LoadStoredFiles(db, openTransNo(session), station.serverName, station.overrideSwitch);
    if (!stored.error.isEmpty()) {
        // The list is emptied so that it cannot go on showing rows that were not read.
        session.setRows({});
        return {QStringLiteral("Problem loading. ") + stored.error};
    }
    session.setRows(std::move(stored.rows));
    return {};
}

RowsSaved SaveNewRows(StudySession& session, platform::Database& db, const ImageStation& station)
{
    RowsSaved result;
    const PreparedFolder prepared = PrepareServerFolder(
        {station.serverName, station.serverFolder, station.modality, openTransNo(session), QDate::currentDate()});
    // On a refusal nothing is copied and the list stays as it was.
    if (!prepared.refusal.isEmpty()) {
        result.messages << prepared.refusal;
        return result;
    }

    // The recorded server folder is the server folder and the modality joined by "/", the levels
    // between the root and filedir.
    const FileRecord record {openTransNo(session), station.serverName,
        station.serverFolder + '/' + station.modality, station.compName, station.userId};
    QVector<FileToSave> files;
    for (const ImageListRow& row : session.rows()) {
        if (isNewRow(row))
            files.push_back({rowFilePath(row, station), row.fileName});
    }
    // On a failure the list is not reloaded, so its "New" rows stay for another save.
    if (const QString failure = SaveImgVid(db, record, prepared.paths, files); !failure.isEmpty()) {
        result.messages << failure;
        return result;
    }
    // The reload's message, if any, follows; saved is set after the reload whatever that message
    // is.
    result.messages << LoadStudyRows(session, db, station);
    result.saved = true;
    return result;
}

QStringList DiscardNewRows(StudySession& session, const ImageStation& station)
{
    QStringList messages;
    // Going from the last row to the first, removing a row never shifts a row still to be visited.
    for (int index = int(session.rows().size()) - 1; index >= 0; --index) {
        // A copy, since removeRow drops the row this would otherwise refer to.
        const ImageListRow row = session.rows()[size_t(index)];
        if (!isNewRow(row))
            continue;
        const QString path = rowFilePath(row, station);
        // A file that cannot be deleted is reported, but its row still leaves the list.
        if (liesInside(path, station.tempFolder))
            tellIfFailed(messages, DeleteLocalFile(path).message);
        RemoveViewerImage(session.viewerImages(), row.fileName);
        session.removeRow(index);
    }
    return messages;
}

QStringList DeleteRow(StudySession& session, platform::Database& db, int index, const ImageStation& station)
{
    // An index outside the list does nothing and shows nothing.
    if (index < 0 || index >= int(session.rows().size()))
        return {};
    const ImageListRow row = session.rows()[size_t(index)];
    const QString path = rowFilePath(row, station);
    // By default the row just goes: a row of another status, or a "New" row whose file lies
    // outside the temporary folder, keeps its file.
    FileDeleted deleted {true, {}};
    if (row.status == QLatin1String("Saved"))
        deleted = DeleteStoredImage(db, path, row.fileId);
    // A "New" row may point at a file of the user's own (an imported DICOM file): only files the workstation made
    // in its temporary folder go with the row.
    else if (isNewRow(row) && liesInside(path, station.tempFolder))
        deleted = DeleteLocalFile(path);
    QStringList messages;
    // The row and its viewer image stay, and the message says so.
    if (!deleted.rowGoes) {
        messages << deleted.message + QStringLiteral(" It stays in the list.");
        return messages;
    }
    // A row that goes may still bring a warning to show.
    tellIfFailed(messages, deleted.message);
    RemoveViewerImage(session.viewerImages(), row.fileName);
    session.removeRow(index);
    return messages;
}
