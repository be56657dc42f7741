#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Reading back a disc image the way a disc drive's reader sees it, for tests.
namespace discread {

// Every file and folder of the image by its path under the root ("US001", "US001/a.dcm"), read with libisofs
// (Rock Ridge names); folders map to an empty text. Empty when the image cannot be read.
QMap<QString, QByteArray> treeByLibisofs(const QString& image);
// The same, extracted by osirrox into a folder of the test.
QMap<QString, QByteArray> treeByOsirrox(const QString& image, const QString& scratchFolder);

struct VolumeIds {
    QString iso9660; // the primary descriptor's
    QString joliet;  // the Joliet descriptor's, as written (UCS-2)
};
VolumeIds volumeIds(const QString& image);

}

// Writes a file of the test with its folders; returns its path.
QString writeFile(const QString& path, const QByteArray& content);
