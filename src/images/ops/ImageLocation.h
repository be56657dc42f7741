#pragma once

#include <QString>

// The image location the station saves into: the server root and the folder under it, checked before they are
// kept, so the first save does not fail on a folder that is missing or cannot be written.
namespace imagelocation {

// The folder the two settings name, as saving joins them.
QString folderOf(const QString& serverName, const QString& serverFolder);

struct Check {
    bool missing = false;
    // Why the folder cannot take the images (no folder, or a file cannot be written in it); "" when it can.
    QString problem;
};
Check check(const QString& folder);

// Creates the folder with every level above it that is missing: "" or the failure's description.
QString create(const QString& folder);

}
