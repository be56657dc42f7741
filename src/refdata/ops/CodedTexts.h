#pragma once

#include "refdata/ops/RefRows.h"

#include <QDate>
#include <optional>

namespace platform {
class Database;
}

// The coded interpretation library (pacs.tblExamCode): canned interpretation texts, each for an exam and
// optionally for one radiologist (pacs.tblDoctor).
namespace codedtexts {

constexpr int kExamIdLength = 20;

// Which exam table names the texts' exams: the station's catalogue of its modality, or the hospital's exam master.
enum class ExamSource { Station, Hospital };

struct Filter {
    ExamSource source = ExamSource::Station;
    QString modality;        // the station's; read by the station source only
    QString examNamePrefix;  // "" for every exam; "%" and "_" keep their wildcard meaning
    QString radiologistCode; // "" for every text; otherwise only that radiologist's texts
};

// Rows of text id, exam id, exam name, the radiologist's name ("" for none) and the text ("" from the hospital
// source). Ordered by exam name, then radiologist name; within an exam the texts without a radiologist come first.
RefRows list(platform::Database& db, const Filter& filter);

struct Text {
    QString error;
    bool found = false;
    QString examId;
    QString text;
    QString radiologistId; // "" for none
};
Text find(platform::Database& db, qlonglong id);

// A typed radiologist code as the number stored with a text: nothing for a blank code or 0; a message in error
// when the code is no number that fits.
std::optional<int> radiologistNumber(const QString& code, QString* error);

// The display name of the doctor of pacs.tblDoctor with the code, when there is one (and, when asked, when the
// doctor is a radiologist); "" otherwise, also for a code that is no number.
QString doctorName(platform::Database& db, const QString& code, bool radiologistsOnly);

// Each returns "" when done, otherwise the message to show; nothing is written then.
// A new text: exam and text required; a radiologist code must name a doctor of pacs.tblDoctor.
QString add(platform::Database& db, const QString& examId, const QString& text, const QString& radiologistCode,
    const QString& user);
// A new text for the row; its exam and radiologist stay.
QString update(platform::Database& db, qlonglong id, const QString& text, const QString& user, const QDate& today);
QString remove(platform::Database& db, qlonglong id);

}
