#pragma once

#include <QDate>
#include <QString>

namespace platform {
class Database;
}

// The workstation's own patient register (pacs.tblPatient): the next free id, the checks before a change, and the
// changes themselves. Ids are compared and stored with their leading and trailing blanks removed. Every call
// returns the database's failure as text; it never shows anything.
namespace patientstore {

// The longest id the register's dialogs take.
constexpr int kLongestId = 10;

struct Patient {
    QString patientId;
    QString last;
    QString first;
    QString middle;
    QDate birth;
    QString sex; // "F" or "M"
};

struct NextId {
    QString id;
    QString error;
};
// One above the largest id that is a whole number ("10" is above "9"); ids with anything but digits are passed
// over. "1" for a register without such ids. An error when the next number is longer than kLongestId.
NextId nextPatientId(platform::Database& db);

struct Found {
    bool found = false;
    QString error;
};
Found exists(platform::Database& db, const QString& patientId);
// Whether any study refers to the patient, which keeps the patient from being deleted.
Found hasStudies(platform::Database& db, const QString& patientId);

struct Loaded {
    bool found = false;
    Patient patient;
    QString error;
};
Loaded load(platform::Database& db, const QString& patientId);

// The message of an id that is taken, for the new-patient dialog.
inline const QString kDuplicateMessage =
    QStringLiteral("Patient ID already exist!\nPlease click on refresh to get the latest ID.");

struct Added {
    enum class Outcome { Added, Duplicate, Failed };
    Outcome outcome = Outcome::Added;
    QString error;
};
// Inserts the patient unless the id is taken, by this station or by another one in the meantime.
Added add(platform::Database& db, const Patient& patient, const QString& userId);

// Writes names, birth date and sex of the patient's row, with the editor and the day; the id and who created the
// row stay. "" or the failure.
QString update(platform::Database& db, const Patient& patient, const QString& userId, const QDate& today);

// "" or the failure.
QString remove(platform::Database& db, const QString& patientId);

}
