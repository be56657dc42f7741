#pragma once

#include <QWidget>

class AppContext;
class MediaPlayerControl;

// The playback window: plays a study's video clip in its player. The image list sets the player's file name and
// shows the window; closing the window stops the player and releases the file.
class frmVideo : public QWidget {
    Q_OBJECT
public:
    explicit frmVideo(AppContext& app, QWidget* parent = nullptr);

    MediaPlayerControl* Video;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void Video_Error(const QString& text);

    AppContext& m_app;
};
