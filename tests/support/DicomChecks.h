#pragma once

#include <QString>
#include <QStringList>

class DcmTagKey;

// The "Error" lines of the DICOM validator (dciodvfy) about the file.
QStringList validatorErrors(const QString& path);
// A value of the file's meta information (the transfer syntax, the SOP class and instance); "(unreadable)" when the
// file cannot be read.
QString metaText(const QString& path, const DcmTagKey& key);
// The Referenced File IDs of a DICOMDIR's image records, in directory order; one "(unreadable: ...)" line when it
// cannot be read.
QStringList listedFiles(const QString& dicomdir);
