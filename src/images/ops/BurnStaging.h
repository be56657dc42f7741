#pragma once

#include "platform/DiscBurn.h"

#include <QString>
#include <QStringList>
#include <vector>

// A study's files gathered for a disc: copied into a staging folder named by the accession number, inside a
// private folder of this run, which the burn then reads.

// The start of the private folder's name, which marks a staging folder as this program's; the id of the process
// that made it follows, then "-" and a random part.
inline const QString kBurnStagingPrefix = QStringLiteral("talvinorex-burn-");

// One listed file: where it is and the name it has in the list.
struct BurnSource {
    QString path;
    QString fileName;
};

struct Staging {
    QString folder;    // the staging folder, holding the copies; empty when nothing was staged
    QStringList notes; // one line per file staged under another name than its own
    QString error;     // why nothing was staged, naming the file or the accession number
};

// The extra player program copied with the study when it lies in the program's data folder.
inline const QString kPlayerProgram = QStringLiteral("Xvid.exe");

// Copies every file into <temporary folder>/<a new private folder>/<accession number>, in order. A file whose name
// an earlier one took is staged as "name-2.dcm" (the first free number), so no study file goes missing. The
// player program of dataFolder is added when it is there. Any failure removes what was staged.
Staging StageForBurning(const QString& accession, const std::vector<BurnSource>& files, const QString& dataFolder);

// Removes a staging folder and the private folder around it. Other folders are left alone.
void RemoveStaging(const QString& folder);

// The disc of a staging folder: its files (not its subfolders) in the folder studyId, under volume "TevRan_PACS".
platform::DiscLayout StagedDisc(const QString& folder, const QString& studyId);
