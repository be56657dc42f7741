#pragma once

#include "platform/CaptureSession.h"
#include "platform/VideoFormat.h"

#include <QScrollArea>
#include <memory>
#include <optional>
#include <vector>

class AppContext;
class VideoPreviewWidget;

// The capture window of the older driver path, as the still-capture window and the capture test window hold it:
// driver 0 (the first device of the capture layer's list) streaming into a preview child the size of the stream's
// picture. One session holds the device at a time: every start stops the earlier one first, since a V4L2 device
// opened twice fails.
class CaptureWindow : public QScrollArea {
    Q_OBJECT
public:
    explicit CaptureWindow(AppContext& app, QWidget* parent = nullptr);
    ~CaptureWindow() override;

    // The start sequence: the preview child at 160 x 120, driver 0 started afresh (in the format chosen last on the
    // format page, else its own), the preview on at most once per 66 ms, and the child set to the stream's size.
    // A device that does not start says why in the preview.
    void start();
    // Stops the stream and releases the device.
    void release();
    void ResizeCaptureWindow();

    // The preview fed or not; the stream keeps running either way, so frames are still grabbed and counted.
    void setPreview(bool on);
    bool preview() const { return m_preview; }

    // The driver's dialogs: the source dialog is the running device's picture controls, the format dialog the
    // formats the device offers. There is no display dialog and no overlay on this layer.
    bool hasSourceDialog() const;
    bool hasFormatDialog() const { return !m_formats.empty(); }
    // The format page; a chosen format restarts the device in it and resizes the preview.
    void formatDialog();
    void sourceDialog();

    // The newest frame, the preview paused while it is taken; or why there is none.
    platform::FrameGrab grabFrame();

    QString deviceName() const { return m_device; }
    platform::CaptureSession* session() const { return m_session.get(); }
    VideoPreviewWidget* picture() const { return m_picture; }

signals:
    // After every start sequence, whether the device started or not: its dialogs may have changed.
    void started();

private:
    AppContext& m_app;
    VideoPreviewWidget* m_picture;
    std::unique_ptr<platform::CaptureSession> m_session;
    QString m_device;
    std::vector<platform::VideoFormat> m_formats;
    std::optional<platform::VideoFormat> m_chosenFormat;
    QString m_startError;
    bool m_preview = true;
};
