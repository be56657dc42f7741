#pragma once

#include "platform/DiscBurn.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppContext;
class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The burn window: burns the files of a staging folder as a disc holding one folder named by the study, to an
// optical drive or to a disc image file, and keeps a log of what happened (the libraries' own lines only in
// maintenance mode). Closing it removes the staging folder; a burn still running is aborted first (Esc asks before
// it does) and the window closes once the drive has stopped, answering meanwhile.
class neroFiddlesCOMForm : public QDialog {
    Q_OBJECT
public:
    explicit neroFiddlesCOMForm(AppContext& app, QWidget* parent = nullptr);
    ~neroFiddlesCOMForm() override;

    QComboBox* AvailableDevices;
    QProgressBar* ProgressBar;
    QPlainTextEdit* edtMessages;
    QPushButton* Burn;
    QPushButton* btnAbort;

    // Set by the caller before showing: the staging folder and the name of the disc's folder.
    QString valDirPath;
    QString valStudyID;

    // What the burn asks while it waits for a blank disc; nothing means the drive itself. Tests stand in for a
    // drive whose disc comes later.
    std::function<std::unique_ptr<platform::DriveMedia>()> driveMedia;

    // The message log, one line per message, each ended by a carriage return and a line feed.
    const QString& messageLog() const { return m_log; }
    bool isBurning() const { return m_burn != nullptr; }

    void Burn_Click();
    void btnAbort_Click();
    // Adds a line of the caller's to the message log (a note on the staged files).
    void AddMessage(const QString& text);

public slots:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AddLine(const QString& text);
    void pollBurn();
    void doneBurn(const platform::BurnPoll& end);
    // Aborts the running burn; the window closes with result once the drive has stopped.
    void abortThenClose(int result);
    // The drive address to burn to, asking for the image file when that drive is chosen; empty when cancelled.
    QString chosenDriveAddress();
    // Ends a running burn and removes the staging folder, once.
    void release();

    AppContext& m_app;
    std::vector<platform::BurnDrive> m_drives; // in the order of AvailableDevices; the image-file drive last
    std::unique_ptr<platform::DiscBurn> m_burn;
    QTimer m_poll;
    QString m_log;
    QString m_target;   // the drive or image file of the running burn, as the report names it
    int m_fileCount = 0; // the files of the running burn
    std::optional<int> m_closeWhenStopped;
    bool m_released = false;
};
