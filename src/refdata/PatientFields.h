#pragma once

#include "refdata/ops/PatientStore.h"

#include <QGroupBox>
#include <QList>
#include <QPair>
#include <array>

class AppContext;
class QDateEdit;
class QLineEdit;
class QRadioButton;

// The " Personal Information " frame the new-patient and edit dialogs share: the three names (typed letters
// upper-cased), the birth date in the program's one date form and the sex.
class PatientFields : public QGroupBox {
    Q_OBJECT
public:
    // The captions of the Female and Male options.
    PatientFields(const QString& female, const QString& male);

    QLineEdit* txtLName;
    QLineEdit* txtFName;
    QLineEdit* txtMName;
    QDateEdit* dtBDate;
    std::array<QRadioButton*, 2> optSex; // Female, Male

    // The boxes as a record of the id; names with their outer blanks removed.
    patientstore::Patient patient(const QString& patientId) const;
    void show(const patientstore::Patient& patient);

    // First, Middle and Last Name in that order: the first one empty is named and takes the focus.
    bool namesGiven(AppContext& app) const;
};

// Enter in each first widget of a pair moves the focus to the second.
void moveFocusOnEnter(QObject* owner, const QList<QPair<QWidget*, QWidget*>>& moves);
