#include "images/ops/StoredFiles.h"

#include "platform/Database.h"

#include <QFileInfo>

StoredFiles LoadStoredFiles(platform::Database& db, const QString& transNo)
{
    const platform::SqlResult r =
        db.query("SELECT server_name, server_folder, file_id, filedir, filename FROM pacs.tblFile WHERE trans_no = ?",
            {transNo});
    StoredFiles stored;
    if (!r.ok()) {
        stored.error = r.error;
        return stored;
    }
    for (int i = 0; i < r.rows.size(); ++i) {
        const QString fileName = r.text(i, "filename");
        stored.rows.push_back({QStringLiteral("Saved"), typeOfFile(fileName), r.text(i, "server_name"),
            r.text(i, "server_folder"), r.text(i, "filedir"), fileName, r.text(i, "file_id")});
    }
    return stored;
}
