#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class AppContext;
class PinFormat;
class QPushButton;
class VideoPreviewWidget;
namespace platform {
class CaptureSession;
}

// The still-capture window of the capture source chosen on the main window: a live picture, and every "Capture
// Frame" turns the current frame into a DICOM Secondary Capture file of the open study, shown in the viewer and
// listed in the study's image list as a new file. Closing the window stops the picture and releases the device.
class frmAcquireImageCapStill : public QWidget {
    Q_OBJECT
public:
    explicit frmAcquireImageCapStill(AppContext& app);
    ~frmAcquireImageCapStill() override;

    // Starts the source named by the main window's source label afresh, in the format of the media-type file when
    // the source offers it. A source that does not start leaves the window without a picture; the next capture
    // says why.
    void BuildGraph();
    void CaptureStill();

    platform::CaptureSession* session() const { return m_session.get(); }

    QPushButton* CMD1;
    QPushButton* cmd2;
    QPushButton* cmdFormat2;
    QPushButton* cmdCap;
    QPushButton* cmdNewSeries;
    QPushButton* cmdCancel;
    VideoPreviewWidget* picVideo;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmd2_Click();
    void cmdFormat2_Click();
    void cmdNewSeries_Click();
    void showFormatPage(const QString& caption, PinFormat& pin, const QString& offerError);
    QString sourceName() const;
    void stopSession();

    AppContext& m_app;
    std::unique_ptr<platform::CaptureSession> m_session;
    // Why the last build left no picture.
    QString m_buildError;
};
