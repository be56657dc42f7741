#pragma once

#include <QMainWindow>
#include <atomic>
#include <memory>

class AppContext;
class CaptureWindow;
class QAction;
class QLabel;

// The capture test window of the older driver path: driver 0's live picture, its dialogs, the preview switch, and a
// streaming capture without a file that counts the frames and beeps once for each until Esc or a mouse click in
// the window ends it.
class frmCAPTEST : public QMainWindow {
    Q_OBJECT
public:
    explicit frmCAPTEST(AppContext& app);
    ~frmCAPTEST() override;

    // The streaming capture ("&Start") and its end.
    void startStreaming();
    void endStreaming();
    bool streaming() const { return m_streaming; }
    int framesCounted() const { return m_shown; }

    CaptureWindow* capWindow;
    QAction* mnuExit;
    QAction* mnuStart;
    QAction* mnuDisplay;
    QAction* mnuFormat;
    QAction* mnuSource;
    QAction* mnuCompression;
    QAction* mnuPreview;
    QLabel* lblFrames;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Frames of one run, counted on the streaming thread.
    struct Run {
        std::atomic<int> frames {0};
        std::atomic<bool> deliveryPending {false};
    };
    void takeFrames(const std::shared_ptr<Run>& run);
    void enableCommands();

    AppContext& m_app;
    std::shared_ptr<Run> m_run;
    bool m_streaming = false;
    // The frames of the run beeped for and shown.
    int m_shown = 0;
};
