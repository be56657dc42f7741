#pragma once

#include <QDialog>

class AppContext;
class QComboBox;
class QLabel;
class QPushButton;

// The preset dialog of the video capture window: saves the format the device streams in into one of ten slots
// (Mode true), or loads a slot's format into the device (Mode false). A slot that cannot be saved or loaded
// keeps the dialog open for another choice.
class frmPresets : public QDialog {
    Q_OBJECT
public:
    explicit frmPresets(AppContext& app);

    bool Mode = false;

    QComboBox* cmbPresets;
    QLabel* lblFormat;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void cmdOk_Click();

    AppContext& m_app;
};
