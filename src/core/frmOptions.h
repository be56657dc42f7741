#pragma once

#include <QDialog>

class AppContext;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The station settings: modality, institution, temporary folder and the two source switches; the maintenance-mode
// switch, which is never stored and is on only while the dialog stays loaded with it ticked; resets of the stored
// settings and window placements; the schema update; and the doors to the image location and the DICOM options.
class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(AppContext& app);

    QLineEdit* txtModalityCode;
    QLineEdit* txtCompanyName;
    QLineEdit* txtTempFolder;
    QCheckBox* chkUseHospPat;
    QCheckBox* chkUsePacsDBExamCodes;
    QCheckBox* chkDebugMode;
    QPushButton* Command1;
    QPushButton* cmdCancel;
    QPushButton* cmdResetSettings;
    QPushButton* cmdResetWindowPos;
    QPushButton* cmdServer;
    QPushButton* cmdDICOM;
    QPushButton* cmdUpdateDB;

    void Command1_Click();
    void cmdResetSettings_Click();
    void cmdResetWindowPos_Click();
    void cmdUpdateDB_Click();

private:
    void loadSettings();

    AppContext& m_app;
};
