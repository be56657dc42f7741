#include "images/neroFiddlesCOMForm.h"

#include "images/ops/BurnStaging.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/Named.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

namespace {

using platform::BurnEvent;
using platform::BurnStatus;
using Icon = platform::Prompter::Icon;

constexpr int kPollMs = 100;
const QString kImageFileDrive = QStringLiteral("Image file (ISO)");

QGroupBox* frame(const QString& caption, QWidget* content)
{
    auto* box = new QGroupBox(caption);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

QString lineOf(const BurnEvent& event)
{
    switch (event.kind) {
    case BurnEvent::Kind::MediaReady:
        return QStringLiteral("Done waiting for media.");
    case BurnEvent::Kind::MediaNotBlank:
        return QStringLiteral("CD-RW not empty!");
    case BurnEvent::Kind::NoMedia:
        return QStringLiteral("There is no disc in the drive.");
    case BurnEvent::Kind::ImageRemoved:
        return QStringLiteral("The incomplete image file %1 was deleted.").arg(event.text);
    case BurnEvent::Kind::Message:
    case BurnEvent::Kind::Phase:
        break;
    }
    return event.text;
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
    layout->addWidget(frame(QStringLiteral("Messages"), edtMessages), 1);
    layout->addWidget(frame(QStringLiteral("Burn Control"), controls));

    connect(Burn, &QPushButton::clicked, this, &neroFiddlesCOMForm::Burn_Click);
    connect(btnAbort, &QPushButton::clicked, this, &neroFiddlesCOMForm::btnAbort_Click);
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &neroFiddlesCOMForm::pollBurn);

    ProgressBar->setValue(0);
    const platform::DriveScan scan = platform::scanOpticalDrives();
    if (!scan.error.isEmpty())
        m_app.prompter.message(scan.error);
    m_drives = scan.drives;
    // A disc image can be made on a station without a burner.
    m_drives.push_back({{}, kImageFileDrive});
    for (const platform::BurnDrive& drive : m_drives)
        AvailableDevices->addItem(drive.name);
    AvailableDevices->setCurrentIndex(0);
}

neroFiddlesCOMForm::~neroFiddlesCOMForm()
{
    release();
}

void neroFiddlesCOMForm::AddLine(const QString& text)
{
    m_log += text + QStringLiteral("\r\n");
    edtMessages->setPlainText(m_log);
    edtMessages->verticalScrollBar()->setValue(edtMessages->verticalScrollBar()->maximum());
}

QString neroFiddlesCOMForm::chosenDriveAddress()
{
    const platform::BurnDrive& drive = m_drives[size_t(AvailableDevices->currentIndex())];
    if (!drive.address.isEmpty())
        return drive.address;
    const QString path = m_app.prompter.saveFile(
        QStringLiteral("Disc Image File"), QStringLiteral("Disc images (*.iso)"), QDir::homePath());
    if (path.isEmpty())
        return {};
    // libburn writes over a file without a word.
    if (QFileInfo::exists(path)
        && !m_app.prompter.askYesNo(QStringLiteral("The file %1 exists. Write over it?").arg(path)))
        return {};
    return platform::imageFileDriveAddress(path);
}

void neroFiddlesCOMForm::Burn_Click()
{
    if (m_burn)
        return;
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
    if (address.isEmpty())
        return;
    btnAbort->setEnabled(true);
    Burn->setEnabled(false);
    QString error;
    std::unique_ptr<platform::DiscImage> image = platform::DiscImage::build(disc, &error);
    if (!image) {
        AddLine(error);
        return doneBurn(BurnStatus::Failed);
    }
    m_burn = std::make_unique<platform::DiscBurn>(address, std::move(image));
    m_poll.start();
    pollBurn();
}

void neroFiddlesCOMForm::btnAbort_Click()
{
    if (m_burn)
        m_burn->abort();
}

void neroFiddlesCOMForm::pollBurn()
{
    if (!m_burn)
        return;
    const platform::BurnPoll poll = m_burn->poll();
    for (const BurnEvent& event : poll.events)
        AddLine(lineOf(event));
    ProgressBar->setValue(poll.percent);
    if (poll.finished)
        doneBurn(poll.status);
}

void neroFiddlesCOMForm::doneBurn(BurnStatus status)
{
    m_poll.stop();
    m_burn.reset();
    AddLine({});
    const int code = int(status);
    AddLine(QStringLiteral("Burn finished ") + (code != 0 ? QStringLiteral("NOT (%1)").arg(code) : QString())
        + QStringLiteral("successfully!"));
    btnAbort->setEnabled(false);
    Burn->setEnabled(true);
    ProgressBar->setValue(0);
}

void neroFiddlesCOMForm::release()
{
    if (m_released)
        return;
    m_released = true;
    if (m_burn) {
        // Waits until the drive has stopped reading the staged files.
        m_burn->abort();
        for (pollBurn(); m_burn; pollBurn())
            QThread::msleep(20);
    }
    RemoveStaging(valDirPath);
}

void neroFiddlesCOMForm::done(int result)
{
    release();
    QDialog::done(result);
}

void neroFiddlesCOMForm::closeEvent(QCloseEvent* event)
{
    release();
    QDialog::closeEvent(event);
}
