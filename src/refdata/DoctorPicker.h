#pragma once

#include "refdata/RefGrid.h"
#include "refdata/ops/Picked.h"
#include "ui/Picker.h"

#include <QDialog>

class AppContext;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// What the referring-doctor and radiologist pickers share: a last-name search over a list of full names and
// codes, and Select, double-click or Enter on the list to choose a row.
class DoctorPicker : public QDialog, public Picker<PickedDoctor> {
    Q_OBJECT
public:
    void setRequest(const PickedDoctor::Request&) override;
    std::optional<PickedDoctor> picked() const override { return m_picked; }

    QGroupBox* fraList;
    QLabel* lblSearch;
    QLineEdit* txtSearch;
    QPushButton* btnSearch;
    QPushButton* btnSelect;
    QPushButton* btnClose;
    QTableWidget* grid;

public slots:
    // The window's close box and "&Close" cancel the choice.
    void reject() override;

protected:
    DoctorPicker(AppContext& app, const char* name, const QString& title, const char* gridName,
        const QString& frameTitle, const QString& searchLabel);

    // The rows for the trimmed search text.
    virtual RefRows search(const QString& text) = 0;
    // Whether Esc with the focus on this control closes the picker.
    virtual bool escCloses(const QWidget* focus) const = 0;
    void runQuery();

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    AppContext& m_app;
    // The frame's rows below the search line, for a picker's own controls.
    QVBoxLayout* m_frameLayout;

private:
    void btnSelect_Click();

    std::optional<PickedDoctor> m_picked;
};
