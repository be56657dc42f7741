#pragma once

#include <QString>
#include <QStringList>

// A path as a tblFile row or a "New" row holds it, read as a path of this platform. Rows written by stations of
// the other platform join their parts with "\" ("\\server\share\images", "D:\img\US"); here every "\" becomes "/",
// so the same database opens on either kind of station. A drive letter stays as it is: such a root only resolves
// here when the image path override points the rows at this station's own server root.
QString localPath(const QString& stored);

// The parts joined into one path with "/", adding none after a part that already ends with a separator (an
// imported file's folder does), so no path shows a doubled one.
QString joinedPath(const QStringList& parts);

// The full path of a stored file from its tblFile parts. The station's image path override (the setting's
// numeric value 1; any other text is off) puts the station's own server root in place of the row's.
QString storedFilePath(const QString& server, const QString& serverFolder, const QString& fileDir,
                       const QString& fileName, const QString& stationRoot, const QString& overrideSwitch);
