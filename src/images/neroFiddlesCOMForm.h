#pragma once

#include "platform/DiscBurn.h"

#include <QDialog>
#include <QTimer>
#include <memory>
#include <vector>

class AppContext;
class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The burn window: burns the files of a staging folder as a disc holding one folder named by the study, to an
// optical drive or to a disc image file, and keeps a log of what the drive and the libraries said. Closing it
// removes the staging folder; a burn still running is aborted first and the drive released.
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

    // The message log, one line per message, each ended by a carriage return and a line feed.
    const QString& messageLog() const { return m_log; }
    bool isBurning() const { return m_burn != nullptr; }

    void Burn_Click();
    void btnAbort_Click();

public slots:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AddLine(const QString& text);
    void pollBurn();
    void doneBurn(platform::BurnStatus status);
    // The drive address to burn to, asking for the image file when that drive is chosen; empty when cancelled.
    QString chosenDriveAddress();
    // Ends a running burn and removes the staging folder, once.
    void release();

    AppContext& m_app;
    std::vector<platform::BurnDrive> m_drives; // in the order of AvailableDevices; the image-file drive last
    std::unique_ptr<platform::DiscBurn> m_burn;
    QTimer m_poll;
    QString m_log;
    bool m_released = false;
};
