#pragma once

#include <QString>

// What each picker answers when a choice is made, and what its caller hands it before it shows. A picker's
// answer travels as std::optional<Picked...>: empty when the picker was cancelled or closed.

struct PickedPatient {
    struct Request {
        // The station's own register; otherwise the hospital master tables.
        bool localRegister = true;
    };
    QString hospNum;
    QString patientId;
    QString lastName;
    QString firstName;
    QString middleName;
    QString birthDate;
    QString sex;
};

struct PickedExam {
    struct Request {
        QString modality;
    };
    QString examId;
    QString examName;
};

// A referring doctor or a radiologist.
struct PickedDoctor {
    struct Request { };
    QString code;
    QString name;
};

struct PickedTechnologist {
    struct Request { };
    QString id;
    QString lastName;
    QString firstName;
    QString middleName;
};

// A text of the coded interpretation library, chosen for the open study.
struct PickedInterpretation {
    struct Request {
        QString examCode;
        QString examName;
        QString radiologistId;
        QString radiologistName;
    };
    QString text;
};

// A worklist item accepted for a new study: what the study editor takes over from it.
struct PickedWorklistStudy {
    struct Request { };
    QString hospNum;
    // The id of the patient row the acceptance found or inserted.
    QString patientId;
    QString lastName;
    QString firstName;
    QString middleName;
    QString sex;
    QString birthDate;
    QString accessionNumber;
    QString examId;
    QString doctorId;
};
