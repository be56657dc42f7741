#pragma once

#include <QDateTime>
#include <QString>

namespace platform {
class SettingsStore;
}

// What a burn leaves while it runs, and what a killed run leaves behind: the staging copy of the study in the
// system's temporary folder and the partial disc image beside the file the user named.

// Removes the staging folders and, in imageFolder (none when empty), the partial disc images that were last written
// before the given time: those of a run that ended. A burn still going in another program keeps its own, also
// one started before that time.
void RemoveBurnLeftovers(const QString& imageFolder, const QDateTime& before);

// The folder the station last wrote a disc image to; "" when none.
QString LastImageFolder(const platform::SettingsStore& settings);
// Remembers it for the image-file dialog and for the next start's clean-up; "" or why not, naming the file.
QString RememberImageFolder(platform::SettingsStore& settings, const QString& folder);
