#pragma once

#include "refdata/DoctorPicker.h"

// The referring-doctor picker: the hospital's doctor search by last name.
class frmSelectDoc : public DoctorPicker {
    Q_OBJECT
public:
    explicit frmSelectDoc(AppContext& app);

    void fgridDoc_refresh() { runQuery(); }

protected:
    RefRows search(const QString& text) override;
    // The picker has no cancel button: Esc closes it from the search box and the list only.
    bool escCloses(const QWidget* focus) const override;
};
