/*
 * Reads a study's tblFile rows into "Saved" image-list rows and finds the study's time from its
 * stored images. LoadStoredFiles queries by accession number, builds one row per record and, for a
 * name of no known type, asks the file's content. StoredStudyTime reuses LoadStoredFiles and opens
 * the image rows' files in list order. Both resolve each file's path through storedFilePath with
 * the station's root and override switch.
 */
#include "images/ops/StoredFiles.h"

#include "images/ops/StoredPath.h"
#include "platform/Database.h"
#include "platform/DicomImage.h"

#include <QFileInfo>

QString StoredStudyTime(
    platform::Database& db, const QString& transNo, const QString& stationRoot, const QString& overrideSwitch)
{
    // A failed query leaves no rows, so the result is then "" just as when no image has a time.
    for (const ImageListRow& row : LoadStoredFiles(db, transNo, stationRoot, overrideSwitch).rows) {
        if (kindOf(row.fileType) != ImageListKind::Image)
            continue;
        platform::DicomImage image;
        const QString path =
            storedFilePath(row.serverName, row.serverFolder, row.fileDir, row.fileName, stationRoot, overrideSwitch);
        if (!image.read(path).ok())
            continue;
        // (0008,0030) is the DICOM Study Time element; a blank value is passed over so a later
        // image can supply one.
        if (const QString time = image.item(0x0008, 0x0030).text().trimmed(); !time.isEmpty())
            return time;
    }
    return {};
}

StoredFiles LoadStoredFiles(platform::Database& db, const QString& transNo, const QString& stationRoot,
                            const QString& overrideSwitch)
{
    const platform::SqlResult r =
        db.query("SELECT server_name, server_folder, file_id, filedir, filename FROM pacs.tblFile WHERE trans_no = ?",
            {transNo});
    StoredFiles stored;
    if (!r.ok()) {
        stored.error = r.error;
        return stored;
    }
    // The rows keep the order the database returns; no sort is applied.
    for (int i = 0; i < r.rows.size(); ++i) {
        const QString fileName = r.text(i, "filename");
        ImageListRow row {QStringLiteral("Saved"), typeOfFile(fileName), r.text(i, "server_name"),
            r.text(i, "server_folder"), r.text(i, "filedir"), fileName, r.text(i, "file_id")};
        // The file is opened only when the name gives no type; an empty answer from the content
        // keeps the name's type.
        if (kindOf(row.fileType) == ImageListKind::Other) {
            const QString byContent = typeOfContent(
                storedFilePath(row.serverName, row.serverFolder, row.fileDir, fileName, stationRoot, overrideSwitch));
            if (!byContent.isEmpty())
                row.fileType = byContent;
        }
        stored.rows.push_back(std::move(row));
    }
    return stored;
}
