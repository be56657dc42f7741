#pragma once

#include <QString>

namespace platform {
class Database;
}

// The reference lookups of the study editor: a typed code turned into the name shown beside it.
namespace lookups {

struct Name {
    QString error;  // the database's description when the read failed
    bool found = false;
    QString name;
};

// A person's display form, "LAST, FIRST MIDDLE". A part that is empty or blank is left out with its separator
// ("LAST, FIRST", "LAST", "FIRST MIDDLE"); the parts are trimmed.
QString displayName(const QString& last, const QString& first, const QString& middle);

// build_file.tbcoDoctor, referring doctors and radiologists.
Name doctor(platform::Database& db, const QString& code);
// pacs.tblExam; the first row with the code.
Name exam(platform::Database& db, const QString& code);
// pacs.tblTechnologist.
Name technologist(platform::Database& db, const QString& code);

struct Patient {
    QString error;
    bool found = false;
    QString first, middle, last, sex, birthDate;
};
// The patient master chosen by the station: the hospital's (key = hospital number) or the workstation's own
// register (key = patient id). Values are trimmed; the birth date is in the platform's short date form.
Patient patient(platform::Database& db, bool hospitalMaster, const QString& key);

// The doctor record of a workstation user (build_file.tbcoDoctor.userid): the user's own radiologist code and
// display name.
struct UserDoctor {
    QString error;
    bool found = false;
    QString code;
    QString name;
};
UserDoctor userDoctor(platform::Database& db, const QString& userId);

// The full name of a user of the workstation (pacs.tblUser): first, middle and last name; "" when there is
// no such user.
Name userFullName(platform::Database& db, const QString& employeeCode);

}
