#pragma once

#include "refdata/ops/RefRows.h"

namespace platform {
class Database;
}

// The station's technologists (pacs.tblTechnologist). Codes are texts and stay as typed ("0012").
namespace technologists {

constexpr int kIdLength = 20;
constexpr int kNameLength = 50;

struct Technologist {
    QString id;
    QString last;
    QString first;
    QString middle;
};

// Code, last, first and middle name of the technologists whose last names begin with the text (letter case aside;
// "%" and "_" keep their wildcard meaning); everyone for an empty text. Ordered by last name.
RefRows list(platform::Database& db, const QString& lastNamePrefix);

// Each returns "" when done, otherwise the message to show; nothing is written then.
// A new technologist: code and last name required, the code not yet used.
QString add(platform::Database& db, const Technologist& t);
// Gives the technologist with the code the new names.
QString rename(platform::Database& db, const Technologist& t);

}
