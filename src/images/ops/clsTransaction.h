#pragma once

#include <QString>

// Where a save puts its files, filled by the folder preparation and read by the copy and the tblFile row.
// It keeps the paths of the last preparation until the next one.
struct clsTransaction {
    // year/yyyy-mm-dd/accession number: the folder below the server folder, stored as tblFile.filedir.
    QString strFileDir;
    // The full destination folder: server root, server folder, modality, then strFileDir.
    QString strServerDir;
};
