#pragma once

#include <QDialog>

class AppContext;
class QComboBox;
class QPushButton;

// The device dialog of the video capture window: a driver and a requested resolution. "&Select" connects the
// driver in the capture window and switches it to its connected state; the capture window runs it at once.
class frmSelectDriver : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectDriver(AppContext& app);

    void cmdSelect_Click();

    QComboBox* cmbDevices;
    QComboBox* cmbResolution;
    QPushButton* cmdSelect;
    QPushButton* cmdCancel;

private:
    AppContext& m_app;
};
