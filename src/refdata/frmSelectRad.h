#pragma once

#include "refdata/DoctorPicker.h"

class QCheckBox;

// The radiologist picker: active doctors of the hospital's doctor master by last name, the radiologists only
// while "Radiologist Only" is ticked.
class frmSelectRad : public DoctorPicker {
    Q_OBJECT
public:
    explicit frmSelectRad(AppContext& app);

    void fgridUser_refresh() { runQuery(); }

    QCheckBox* chkAllDoctors;

protected:
    RefRows search(const QString& text) override;
    // "&Close" is the cancel button: Esc closes the picker from anywhere.
    bool escCloses(const QWidget*) const override { return true; }
};
