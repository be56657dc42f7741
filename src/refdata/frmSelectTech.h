#pragma once

#include "refdata/ops/Picked.h"
#include "ui/Picker.h"

#include <QDialog>

class AppContext;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The technologist picker: the station's technologists by last name, with Add and Update in place.
class frmSelectTech : public QDialog, public Picker<PickedTechnologist> {
    Q_OBJECT
public:
    explicit frmSelectTech(AppContext& app);

    void setRequest(const PickedTechnologist::Request&) override;
    std::optional<PickedTechnologist> picked() const override { return m_picked; }

    void fgridUser_refresh();

    QGroupBox* fraList;
    QLineEdit* txtSearch;
    QPushButton* btnSearch;
    QPushButton* btnSelect;
    QPushButton* btnClose;
    QTableWidget* fgridUser;
    QLineEdit* txtExamIDAdd;
    QLabel* lblExamID;
    QLineEdit* txtExamNameLast;
    QLineEdit* txtExamNameFirst;
    QLineEdit* txtExamNameMiddle;
    QPushButton* cmdAdd;
    QPushButton* cmdUpdate;

public slots:
    // The window's close box, Esc and "&Close" cancel the choice.
    void reject() override;

private:
    void btnSelect_Click();
    void fgridUser_Click();
    void cmdAdd_Click();
    void cmdUpdate_Click();
    void showFailure(const QString& error);

    AppContext& m_app;
    std::optional<PickedTechnologist> m_picked;
};
