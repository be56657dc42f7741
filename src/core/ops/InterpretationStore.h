#pragma once

#include <QDate>
#include <QString>

namespace platform {
class Database;
}

// The interpretation columns of a study's row in pacs.tblTransaction.
namespace interpretation {

struct Written {
    QString error;       // the database's description when the update failed
    bool found = false;  // a row has the accession number and was updated
};

// Writes the text (as typed), the radiologist's code, the interpreting user and the date into the row of the
// accession number.
Written save(platform::Database& db, const QString& transNo, const QString& text, const QString& radiologistId,
             const QString& userId, const QDate& date);

}
