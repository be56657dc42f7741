#pragma once

#include "refdata/ops/RefRows.h"

namespace platform {
class Database;
}

// The station's exam catalogue (pacs.tblExam), one modality at a time.
namespace examcatalogue {

constexpr int kIdLength = 20;
constexpr int kNameLength = 64;

// Exam id, exam name and modality of the modality's exams whose names begin with the text (letter case aside;
// "%" and "_" keep their wildcard meaning); every exam of the modality for an empty text. Ordered by name.
RefRows list(platform::Database& db, const QString& modality, const QString& namePrefix);

// Each returns "" when done, otherwise the message to show; nothing is written then.
// A new exam: code and name required, the code not yet used within the modality.
QString add(platform::Database& db, const QString& modality, const QString& examId, const QString& name);
// Renames the exam of the modality; rows of the same code under other modalities stay as they are.
QString rename(platform::Database& db, const QString& modality, const QString& examId, const QString& name);
// Removes the exam from the modality only.
QString remove(platform::Database& db, const QString& modality, const QString& examId);

}
