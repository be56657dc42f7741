#pragma once

#include <QDialog>

class AppContext;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// The DICOM settings as plain texts, taken from the boxes of the options dialog at the moment of use. Ports stay
// text: a box may hold anything the user typed, and each sender checks it before it opens an association.
struct DicomOptions {
    QString storageNode;
    QString storagePort;
    QString storageAE;
    QString callingAE;

    QString worklistNode;
    QString worklistPort;
    QString worklistAE;
    QString branchCode;

    QString printNode;
    QString printPort;
    QString printAE;
    QString printCallingAE;
    QString printFormat;
    QString printOrientation;
    QString filmSize;
    QString magnification;
};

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
    bool checkPorts();

    AppContext& m_app;
};

// The current DICOM settings, loading the options dialog hidden when it is not loaded.
DicomOptions currentDicomOptions(AppContext& app);

// Host of the stored storage and worklist nodes when nothing is stored, and the designed node of the printer and
// of the query node: this computer, so a fresh station never sends patient data to some other host.
inline const QString kDefaultDicomNode = QStringLiteral("127.0.0.1");
inline const QString kLocalHostName = QStringLiteral("localhost");
