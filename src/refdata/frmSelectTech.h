/*
 * Declares the technologist picker, which joins the catalogue picker's list, add and update with
 * the Picker interface for PickedTechnologist. choose stores the current row as the pick, forget
 * clears it, and picked() returns whatever is stored.
 */
#pragma once

#include "refdata/CataloguePicker.h"
#include "refdata/ops/Picked.h"
#include "refdata/ops/Technologists.h"
#include "ui/Picker.h"

// The technologist picker: the station's technologists by last name, with Add and Update in place.
class frmSelectTech : public CataloguePicker, public Picker<PickedTechnologist> {
    Q_OBJECT
public:
    explicit frmSelectTech(AppContext& app);

    // The request carries nothing used here; every request just restarts the picker through
    // start().
    void setRequest(const PickedTechnologist::Request&) override { start(); }
    std::optional<PickedTechnologist> picked() const override { return m_picked; }

    // Rebuilds the list with the current search text.
    void fgridUser_refresh() { refresh(); }

    QLineEdit* txtExamNameLast;
    QLineEdit* txtExamNameFirst;
    QLineEdit* txtExamNameMiddle;

protected:
    RefRows list(const QString& search) override;
    QString addRow() override;
    QString updateRow() override;
    void choose() override;
    // The base calls forget to drop the choice, so picked() then returns nothing.
    void forget() override { m_picked.reset(); }

private:
    technologists::Technologist boxes() const;

    std::optional<PickedTechnologist> m_picked;
};
