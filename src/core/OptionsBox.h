#pragma once

#include "core/ops/DicomOptions.h"

#include <QDialog>

class AppContext;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// The DICOM network and print options. Its boxes are the live settings: the senders and the worklist query read
// them whenever they need a value, loading the dialog hidden when it is not loaded. Seven boxes are stored; the
// others start from their designed values at every load. "OK" stores and hides, so the typed values stay in use;
// the window close button unloads the dialog and drops what was typed since the last "OK".
class OptionsBox : public QDialog {
    Q_OBJECT
public:
    explicit OptionsBox(AppContext& app);

    QTabWidget* tabOptions;
    QPushButton* cmdOK;

    QCheckBox* WindowAll;
    QCheckBox* CopyAllFrames;

    QLineEdit* AEName;
    QLineEdit* Port;

    QLineEdit* StorageNode;
    QLineEdit* StoragePort;
    QLineEdit* StorageAE;
    QCheckBox* Async;

    QLineEdit* RemoteNode;
    QLineEdit* RemotePort;
    QLineEdit* RemoteAE;
    QLineEdit* CallingAE;
    QLineEdit* MoveDestination;
    QRadioButton* StudyRoot;
    QRadioButton* PatientRoot;
    QRadioButton* A_CMOVE;
    QRadioButton* S_CMOVE;
    QRadioButton* CGET;
    QLineEdit* wRemoteNode;
    QLineEdit* wRemotePort;
    QLineEdit* wRemoteAE;
    QLineEdit* txtBranchCode;

    QLineEdit* PrintNode;
    QLineEdit* PrintPort;
    QLineEdit* PrintAE;
    QLineEdit* PrintCallingAE;
    QComboBox* PrintFormat;
    QComboBox* PrintOrientation;
    QComboBox* FilmSize;
    QComboBox* Magnification;

    void MoveWarning();
    DicomOptions values() const;

    void cmdOK_Click();

private:
    struct StoredBox {
        QLineEdit* box;
        const char* key;
        QString defaultValue;
    };
    QList<StoredBox> storedBoxes() const;
    void loadStored();

    AppContext& m_app;
};

// The current DICOM settings, loading the options dialog hidden when it is not loaded.
DicomOptions currentDicomOptions(AppContext& app);
