#pragma once

#include <QWidget>

class AppContext;
class CaptureWindow;
class QLabel;
class QPushButton;

// The still-capture window of the older driver path: the live picture of driver 0 (the first capture device), and
// every "Capture Frame" turns the current frame into a DICOM Secondary Capture file of the open study, shown in the
// viewer and listed in the study's image list as a new file. Its running number counts apart from the other capture
// windows' and goes on across its closing; it keeps no window placement.
class frmAcquireImage : public QWidget {
    Q_OBJECT
public:
    explicit frmAcquireImage(AppContext& app);

    void CaptureStill();

    CaptureWindow* capWindow;
    QPushButton* CMD1;
    QPushButton* cmd2;
    QPushButton* cmdSource;
    QPushButton* cmd4;
    QPushButton* cmdNewSeries;
    QPushButton* cmd3;
    QPushButton* cmdCancel;
    QLabel* Label1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Start Cap has run (whether the device started or not), or Close Cap has released the device.
    void captureEnabled(bool started);
    void cmdNewSeries_Click();

    AppContext& m_app;
};
