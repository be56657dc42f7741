#pragma once

#include "refdata/ops/WorklistRow.h"

#include <QString>
#include <QStringList>

namespace platform {
class Database;
}

namespace worklist {

// The verify frame's boxes: the patient as the user accepts it.
struct VerifiedPatient {
    QString patientId;
    QString last;
    QString first;
    QString middle;
    QString birthDate;
    QString sex;
};

inline const QString kDifferentNameMessage = QStringLiteral("Patient ID already exists with a different name.");

struct Accepted {
    enum class Outcome {
        Accepted,       // every row the study needs exists now
        DifferentName,  // the patient id is stored under another last name
        Refused,        // a value cannot be stored or handed over; message says which
        Failed,         // the database failed; message holds its description
    };
    Outcome outcome = Outcome::Accepted;
    QString message;
    bool ok() const { return outcome == Outcome::Accepted; }
};

// Makes sure the patient, exam and referring doctor of a grid row exist in the workstation's tables before the
// study is started from it. The patient is looked up by the row's patient id and inserted from the verified boxes; the exam
// and the doctor are inserted only when their code is missing, and an empty code inserts nothing. Every value that
// would not fit its column or the editor's box is refused first, and the inserts run in one database transaction,
// so a refusal or a failure leaves every table as it was.
Accepted accept(platform::Database& db, const QStringList& row, const VerifiedPatient& patient,
                const QString& userId);

}
