#pragma once

#include <QString>

// The station's temporary folder for captures: start-up makes it when it is missing, and a station whose folder it
// cannot make does not start. Besides the data folder only the last level of a missing folder is made.

// The folder start-up uses: the stored one, or "pacstemp" in the data folder when none is stored.
QString temporaryFolder(const QString& stored, const QString& dataFolder);
// Makes the folder when it is missing; false when it cannot.
bool makeTemporaryFolder(const QString& folder, const QString& dataFolder);
// Why start-up could not use the typed folder; empty when it can.
QString temporaryFolderProblem(const QString& typed, const QString& dataFolder);
