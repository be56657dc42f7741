#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace platform {
class Database;
}

// The patient picker's search: the workstation's own register, or the hospital master's admitted in-patients
// or open out-patient visits. Each row has seven texts: hospital number, registration number, last, first and
// middle name, birth date (MM/DD/YYYY) and sex.
namespace patientsearch {

enum class Source { Local, InPatients, OutPatients };

struct Result {
    QString error;
    QVector<QStringList> rows;
};

// Local register and out-patients: last names that begin with the text; in-patients: last names that contain
// it anywhere. An empty text lists every row. Ordered by last name.
Result search(platform::Database& db, Source source, const QString& text);

}
