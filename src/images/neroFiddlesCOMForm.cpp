/*
 * Runs a disc burn from a window and logs it. The constructor lists the scanned drives plus an
 * image-file entry. Burn_Click reads the staged files, resolves the target address, builds the
 * disc image and starts a DiscBurn, which a 100 ms timer polls. Each poll moves events into the
 * log and progress into the bar until doneBurn writes the summary and resets the buttons. While a
 * burn runs, done, closeEvent and Esc only abort and record the pending result, so the window
 * closes after the drive stops. release then removes the staging folder once.
 */
#include "images/neroFiddlesCOMForm.h"

#include "images/ops/BurnLeftovers.h"
#include "images/ops/BurnStaging.h"
#include "platform/DurableFiles.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/modMain.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>
#include <utility>

namespace {

using platform::BurnEvent;
using platform::BurnStatus;
using Icon = platform::Prompter::Icon;

// Every tick asks the running burn for its new events and its progress.
constexpr int kPollMs = 100;
// Caption of the last drive entry, which has an empty address, so chosenDriveAddress asks for an
// .iso file instead.
const QString kImageFileDrive = QStringLiteral("Image file (ISO)");

// Wraps one widget in a captioned group box; the box gets its parent when added to the dialog's
// layout.
QGroupBox* frame(const QString& caption, QWidget* content)
{
    auto* box = new QGroupBox(caption);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

// The log's lines for an event, in the order the window adds them.
QStringList linesOf(const BurnEvent& event)
{
    // Fixed events expand to fixed text, the waiting-for-disc event to three lines; Message,
    // Problem and Phase fall through and carry their own text as one line.
    switch (event.kind) {
    case BurnEvent::Kind::WaitingForDisc:
        return {QStringLiteral("Please insert a blank disc into the drive."),
            QStringLiteral("Waiting for a particular media type:"), QStringLiteral("Blank CD or DVD")};
    case BurnEvent::Kind::StillWaiting:
        return {QStringLiteral("Still waiting for CD...")};
    case BurnEvent::Kind::DoneWaiting:
        return {QStringLiteral("Done waiting for CD.")};
    case BurnEvent::Kind::MediaReady:
        return {QStringLiteral("Done waiting for media.")};
    case BurnEvent::Kind::MediaNotBlank:
        return {QStringLiteral("CD-RW not empty!")};
    case BurnEvent::Kind::Message:
    case BurnEvent::Kind::Problem:
    case BurnEvent::Kind::Phase:
        break;
    }
    return {event.text};
}

}

neroFiddlesCOMForm::neroFiddlesCOMForm(AppContext& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("neroFiddlesCOMForm"));
    // This workstation burns with its own libraries, so the caption names no burning product.
    setWindowTitle(QStringLiteral("CD Burning"));

    AvailableDevices = named(new QComboBox, "AvailableDevices");
    ProgressBar = named(new QProgressBar, "ProgressBar");
    ProgressBar->setRange(0, 100);
    edtMessages = named(new QPlainTextEdit, "edtMessages");
    edtMessages->setReadOnly(true);
    // Tab goes on to the buttons, so a burn can be started from the keyboard.
    edtMessages->setTabChangesFocus(true);
    edtMessages->setMinimumSize(480, 240);
    Burn = named(new QPushButton(QStringLiteral("Burn")), "Burn");
    btnAbort = named(new QPushButton(QStringLiteral("Abort")), "btnAbort");
    btnAbort->setEnabled(false);
    // Neither button becomes the default, so Enter in the dialog starts neither a burn nor an
    // abort.
    for (QPushButton* button : {Burn, btnAbort})
        button->setAutoDefault(false);

    auto* controls = new QWidget;
    auto* buttons = new QHBoxLayout(controls);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(Burn);
    buttons->addWidget(btnAbort);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame(QStringLiteral("Available Devices"), AvailableDevices));
    layout->addWidget(frame(QStringLiteral("Progress"), ProgressBar));
    // Stretch factor 1 gives the message log all the spare height.
    layout->addWidget(frame(QStringLiteral("Messages"), edtMessages), 1);
    layout->addWidget(frame(QStringLiteral("Burn Control"), controls));

    connect(Burn, &QPushButton::clicked, this, &neroFiddlesCOMForm::Burn_Click);
    connect(btnAbort, &QPushButton::clicked, this, &neroFiddlesCOMForm::btnAbort_Click);
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &neroFiddlesCOMForm::pollBurn);

    ProgressBar->setValue(0);
    // A scan error is shown but does not stop the window; the image-file entry is still offered.
    const platform::DriveScan scan = platform::scanOpticalDrives();
    if (!scan.error.isEmpty())
        m_app.prompter.message(scan.error);
    m_drives = scan.drives;
    // A disc image can be made on a station without a burner.
    m_drives.push_back({{}, kImageFileDrive});
    for (const platform::BurnDrive& drive : m_drives)
        AvailableDevices->addItem(drive.name);
    // m_drives is never empty, so index 0 is the first burner found or, with none, the image-file
    // entry.
    AvailableDevices->setCurrentIndex(0);
}

neroFiddlesCOMForm::~neroFiddlesCOMForm()
{
    release();
}

void neroFiddlesCOMForm::AddLine(const QString& text)
{
    // The whole log is written into the editor again for each line, then scrolled to the bottom so
    // the newest line stays in view.
    m_log += text + QStringLiteral("\r\n");
    edtMessages->setPlainText(m_log);
    edtMessages->verticalScrollBar()->setValue(edtMessages->verticalScrollBar()->maximum());
}

void neroFiddlesCOMForm::AddMessage(const QString& text)
{
    AddLine(text);
}

QString neroFiddlesCOMForm::chosenDriveAddress()
{
    // The combo rows and m_drives were filled together in one order; Burn_Click rejects a negative
    // index before calling this.
    const platform::BurnDrive& drive = m_drives[size_t(AvailableDevices->currentIndex())];
    if (!drive.address.isEmpty()) {
        // m_target is set before the burn starts so doneBurn's summary can name it.
        m_target = QStringLiteral("Drive: %1 (%2)").arg(drive.name, drive.address);
        return drive.address;
    }
    QString folder = LastImageFolder(m_app.settings);
    // A remembered folder that no longer exists falls back to the home folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // The dialog itself asks before a file is written over: the burn then replaces it only once written well.
    const QString path = m_app.prompter.saveFile(QStringLiteral("Disc Image File"),
        QStringLiteral("Disc images (*.iso)"), QDir(folder).filePath(valStudyID + QStringLiteral(".iso")));
    if (path.isEmpty())
        return {};
    const QString chosenFolder = QFileInfo(path).absolutePath();
    // Clears leftovers of runs older than this program's start, including stale partial images in
    // the folder just chosen.
    RemoveBurnLeftovers(chosenFolder, platform::programStarted());
    // Failing to remember the folder only logs a line; the burn goes on.
    if (const QString error = RememberImageFolder(m_app.settings, chosenFolder); !error.isEmpty())
        AddLine(error);
    m_target = QStringLiteral("Image file: ") + QFileInfo(path).absoluteFilePath();
    return platform::imageFileDriveAddress(path);
}

void neroFiddlesCOMForm::Burn_Click()
{
    // A second click while a burn runs is ignored.
    if (m_burn)
        return;
    // The layout is read from the staging folder at click time, so it holds the files present now.
    const platform::DiscLayout disc = StagedDisc(valDirPath, valStudyID);
    if (disc.files.empty()) {
        m_app.prompter.message(QStringLiteral("There are no files to burn."), Icon::Exclamation);
        return;
    }
    if (AvailableDevices->currentIndex() < 0) {
        m_app.prompter.message(QStringLiteral("Choose a drive to burn to."), Icon::Exclamation);
        return;
    }
    const QString address = chosenDriveAddress();
    // Empty means the file dialog was cancelled; nothing has changed yet, so the buttons stay as
    // they were.
    if (address.isEmpty())
        return;
    // The buttons flip before the image is built so doneBurn can flip them back on the build
    // failure and after a finished burn alike.
    btnAbort->setEnabled(true);
    Burn->setEnabled(false);
    m_fileCount = int(disc.files.size());
    QString error;
    std::unique_ptr<platform::DiscImage> image = platform::DiscImage::build(disc, &error);
    if (!image) {
        AddLine(error);
        // A build failure is reported through doneBurn as a finished, failed poll, sharing its
        // summary and reset; bytes and time are BurnPoll's defaults.
        platform::BurnPoll failed;
        failed.finished = true;
        failed.status = BurnStatus::Failed;
        return doneBurn(failed);
    }
    m_burn = std::make_unique<platform::DiscBurn>(
        address, std::move(image), driveMedia ? driveMedia() : std::unique_ptr<platform::DriveMedia>());
    m_poll.start();
    // One immediate poll shows the first events without waiting for the first tick.
    pollBurn();
}

void neroFiddlesCOMForm::btnAbort_Click()
{
    // Abort only asks; the burn ends when a later poll reports it finished.
    if (m_burn)
        m_burn->abort();
}

void neroFiddlesCOMForm::pollBurn()
{
    // A tick arriving after doneBurn has reset the burn does nothing.
    if (!m_burn)
        return;
    const platform::BurnPoll poll = m_burn->poll();
    // Read on every poll, so switching maintenance mode changes which lines are kept even
    // mid-burn.
    const bool maintenance = modMain::MaintenanceMode(m_app);
    for (const BurnEvent& event : poll.events) {
        // The libraries' own lines are for whoever maintains the station.
        if (event.kind == BurnEvent::Kind::Message && !maintenance)
            continue;
        for (const QString& line : linesOf(event))
            AddLine(line);
    }
    ProgressBar->setValue(poll.percent);
    // doneBurn resets m_burn, which ends both the timer's polling and the wait loop in release.
    if (poll.finished)
        doneBurn(poll);
}

void neroFiddlesCOMForm::doneBurn(const platform::BurnPoll& end)
{
    m_poll.stop();
    m_burn.reset();
    // A blank line separates the burn's events from the summary.
    AddLine({});
    AddLine(m_target);
    AddLine(QStringLiteral("Files: %1, bytes written: %2").arg(m_fileCount).arg(end.bytesWritten));
    // Milliseconds shown as seconds to one decimal: 12345 ms gives "12.3".
    AddLine(QStringLiteral("Time taken: %1 s").arg(QString::number(double(end.writingMs) / 1000.0, 'f', 1)));
    // Status 0 reads as success; any other value inserts NOT and the numeric status into the line.
    const int code = int(end.status);
    AddLine(QStringLiteral("Burn finished ") + (code != 0 ? QStringLiteral("NOT (%1)").arg(code) : QString())
        + QStringLiteral("successfully!"));
    btnAbort->setEnabled(false);
    Burn->setEnabled(true);
    ProgressBar->setValue(0);
    // std::exchange clears the pending close first, so done finds no burn and no pending result,
    // releases and closes instead of waiting again.
    if (const std::optional<int> closing = std::exchange(m_closeWhenStopped, std::nullopt))
        done(*closing);
}

void neroFiddlesCOMForm::abortThenClose(int result)
{
    // Callers call this only while m_burn is set.
    m_closeWhenStopped = result;
    m_burn->abort();
}

void neroFiddlesCOMForm::release()
{
    // Reached from done, closeEvent and the destructor; the flag limits the abort wait and the
    // staging removal to the first call.
    if (m_released)
        return;
    m_released = true;
    if (m_burn) {
        // Waits until the drive has stopped reading the staged files.
        m_burn->abort();
        // Polls directly, 20 ms apart, since the timer cannot fire inside this loop; the poll that
        // finishes resets m_burn and ends the loop.
        for (pollBurn(); m_burn; pollBurn())
            QThread::msleep(20);
    }
    // Runs only after the drive has stopped reading the staged files.
    RemoveStaging(valDirPath);
}

void neroFiddlesCOMForm::done(int result)
{
    // The drive stops on its own threads while the window goes on answering; it closes once the drive is idle.
    if (m_burn)
        return abortThenClose(result);
    release();
    QDialog::done(result);
}

void neroFiddlesCOMForm::closeEvent(QCloseEvent* event)
{
    // The close is refused for now; abortThenClose closes the window with Rejected after the drive
    // stops.
    if (m_burn) {
        event->ignore();
        return abortThenClose(QDialog::Rejected);
    }
    release();
    QDialog::closeEvent(event);
}

void neroFiddlesCOMForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_burn) {
        // A close already pending asks nothing more; without this branch QDialog's Esc would reach
        // done and abort without asking.
        if (!m_closeWhenStopped
            && m_app.prompter.askYesNo(QStringLiteral("A disc is being burned. Abort the burn and close the window?")))
            abortThenClose(QDialog::Rejected);
        return;
    }
    QDialog::keyPressEvent(event);
}
