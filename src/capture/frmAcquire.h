#pragma once

#include "capture/ops/StillFiles.h"
#include "platform/VideoFormat.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

class AppContext;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class VideoPreviewWidget;
struct WaitCursor;
namespace platform {
class CaptureSession;
class ClipEncoder;
}

// The video capture window: the live picture of a capture device chosen from the capture layer's devices, stills
// of it as DICOM files of the open study, and clips of it (or of an input file) encoded into AVI files that are
// listed in the study's image list when their encoding has finished. Its choices are saved when it closes and
// restored when it opens; its running number, shared by stills and clips, counts for the whole program run.
class frmAcquire : public QWidget {
    Q_OBJECT
public:
    explicit frmAcquire(AppContext& app);
    // Finishes a clip still being encoded and releases the device.
    ~frmAcquire() override;

    // The device at this position of the driver list, started at the requested size (0 by 0: its own size) or in
    // the format chosen on the format page or from a preset; false, with the reason kept, when it did not start.
    bool connectVideo(int index, QSize requested);
    bool videoConnected() const;
    QString connectError() const { return m_connectError; }
    // The device's names as the driver lists show them: "[<name>] Ver. <version>".
    QStringList driverEntries() const;

    // The connected and the not-connected state of the device panel.
    void ControlsEnabled();
    void ControlsDisabled();
    void UpdatePropertiesDisplay();
    void cmdConnect_Click();
    void cmdDisconnect_Click();
    // The live source has ended (device pulled out, stream stopped): a clip of it ends as at "&Stop".
    void CaptureFinished();
    void EncodeEnable();
    // The sound choices are open while the connected device has a sound input.
    void SoundEnable();
    void ReloadCODECs();
    void SelectCODEC();

    // The format the device streams in, kept in a preset slot; a slot's format taken by the running device (or,
    // while a clip is recorded or nothing is connected, by the next connect).
    // "" when kept; else why not.
    QString savePreset(int slot);
    bool loadPreset(int slot);

    platform::CaptureSession& session() const { return *m_session; }
    platform::ClipEncoder& encoder() const { return *m_encoder; }
    QString inputFile() const { return m_inputFile; }

    VideoPreviewWidget* actiVideoX1;

    QGroupBox* fraOptions;
    QComboBox* cmbDevices;
    QComboBox* cmbResolution;
    QPushButton* cmdSelect;
    QCheckBox* chkCaptureAudio;
    QCheckBox* chkHitOKToCapture;
    QPushButton* cmdSourceDialog;
    QPushButton* btnFormatDialog;
    QListWidget* lstCODECs;
    QPushButton* cmdAboutCODEC;
    QPushButton* cmdConfigureCODEC;
    QSlider* srlQuality;
    QCheckBox* chkDatarate;
    QComboBox* cmbDatarate;
    QCheckBox* chkKeyframes;
    QComboBox* cmbKeyframes;
    QCheckBox* chkInterleave;
    QComboBox* cmbInterleave;
    QComboBox* cmbAudioFormat;
    QLabel* lblResolution; // the size sent when the requested one is not offered
    QLabel* lblTime;
    QLabel* lblProgress;
    QRadioButton* optSourceVfW;
    QRadioButton* optSourceFile;
    QPushButton* cmdInputFile;
    QPushButton* cmdConnect;
    QPushButton* cmdDisconnect;

    QPushButton* Command2;
    QPushButton* Command1;
    QRadioButton* optDisplayNone;
    QRadioButton* optDisplayOverlay;
    QRadioButton* optDisplayPreview;
    QLabel* lblVideoConnected;
    QPushButton* cmdFormatDialog;
    QPushButton* cmdDisplayDialog;
    QPushButton* cmdCompressionDialog;
    QPushButton* cmdSavePreset;
    QPushButton* cmdLoadPreset;

    QCheckBox* chkAsynchronous;
    QCheckBox* chkAbortLeftMouse;
    QCheckBox* chkAbortRightMouse;
    QCheckBox* chkParamCaptureAudio;
    QCheckBox* chkLimitEnabled;
    QComboBox* cmbTimeLimit;
    QComboBox* cmbFrameRate;
    QLineEdit* txtBMPFile;
    QLineEdit* txtAVIFile;

    QPushButton* cmdEncode;
    QPushButton* cmdCaptureBMP;
    QPushButton* cmdStopEncoder;
    QPushButton* cmdResume;
    QPushButton* cmdPause;
    QPushButton* cmdCancel;
    QCheckBox* chkShowOptions;
    QLabel* fraWait;
    QTimer* tmrStats;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildOptionsPanel();
    QWidget* buildDevicePanel();
    QWidget* buildParametersFrame();
    void installFunctionKeys();
    void FillOptionLists();
    void restoreChoices();
    void cmdSelect_Click();
    void Command1_Click();
    void Command2_Click();
    // While a clip is recorded the device is left as it is (a new one would end its pictures); says so.
    bool refusedWhileRecording();
    void showPresets(bool save);
    void formatDialog_Click();
    void applyChosenFormat();
    void cmdSourceDialog_Click();
    void cmdCompressionDialog_Click();
    void cmdAboutCODEC_Click();
    void cmdConfigureCODEC_Click();

    // Clips.
    void cmdEncode_Click();
    void cmdStopEncoder_Click();
    void cmdPause_Click();
    void cmdResume_Click();
    void cmdInputFile_Click();
    void sourceKind_Click();
    void tmrStats_Timer();
    void EncodingFinished(int exitCode, const QString& error);
    bool liveMode() const;

    // Stills.
    void cmdCaptureBMP_Click();
    void trace(const QString& text);

    // Names the next capture files; nothing, after telling why, when they cannot be named.
    std::optional<StillFiles> nextFiles();

    AppContext& m_app;
    std::unique_ptr<platform::CaptureSession> m_session;
    std::unique_ptr<platform::ClipEncoder> m_encoder;
    QStringList m_deviceNames;
    QString m_connectError;
    // The device and resolution list positions that last connected (none and "Default" before any did).
    std::pair<int, int> m_workingChoice {-1, 0};
    // The connected device's sound input; "" when it has none or none is connected.
    QString m_soundInput;
    // The encoders' own settings chosen on their settings page, by encoder element; used by the next clip.
    std::map<QString, std::vector<std::pair<QString, QString>>> m_codecSettings;
    QString m_lastStill;
    QString m_lastClip;
    // The format chosen on the format page or from a preset, taken by the next connect.
    std::optional<platform::VideoFormat> m_chosenFormat;
    // The live picture goes to the encoder ("Connect") or not ("Disconnect").
    bool m_liveSourceAttached = false;
    QString m_inputFile;
    QString m_outputFilePath;
    QString m_outputFilename;
    // The study a clip is recorded for: it is listed there, never in a study opened while it was recorded.
    QString m_clipStudyUid;
    // The hourglass from "Stop" until the clip is finished.
    std::unique_ptr<WaitCursor> m_stopping;
};
