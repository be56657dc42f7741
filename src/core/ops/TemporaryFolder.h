#pragma once

#include <QString>

// The station's temporary folder for captures: start-up makes it when it is missing, and a station whose folder it
// cannot make does not start. Besides the data folder only the last level of a missing folder is made.

// The folder start-up uses: the stored one, or "pacstemp" in the data folder when none is stored.
QString temporaryFolder(const QString& stored, const QString& dataFolder);
// Makes the folder when it is missing; "" or why it cannot, naming it.
QString makeTemporaryFolder(const QString& folder, const QString& dataFolder);
// Makes the folder when it is missing and proves that a capture file can be written in it; "" or why not, naming it.
QString readyTemporaryFolder(const QString& folder, const QString& dataFolder);
