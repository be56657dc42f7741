#include "capture/frmAcquireImage.h"

#include "capture/CaptureWindow.h"
#include "capture/ops/StillCapture.h"
#include "ui/modGeneral.h"
#include "core/ops/StudySession.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/WaitCursor.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmAcquireImage::frmAcquireImage(AppContext& app) : QWidget(nullptr, Qt::Window), m_app(app)
{
    setObjectName("frmAcquireImage");
    setWindowTitle("Acquire Image");
    resize(720, 600);

    capWindow = new CaptureWindow(app, this);
    auto button = [this](const QString& caption, const char* name) {
        auto* b = named(new QPushButton(caption, this), name);
        // Enter presses the button that has the focus, so a still follows a still from the keyboard.
        b->setAutoDefault(true);
        return b;
    };
    CMD1 = button("Start Cap", "CMD1");
    cmd2 = button("&Format", "cmd2");
    cmdSource = button("Source", "cmdSource");
    cmd4 = button("&Capture Frame", "cmd4");
    cmdNewSeries = button("&New Series", "cmdNewSeries");
    cmd3 = button("Close Cap", "cmd3");
    cmdCancel = button("Close", "cmdCancel");
    Label1 = named(new QLabel("Click Start Cap and  Format first.", this), "Label1");

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {CMD1, cmd2, cmdSource, cmd4, cmdNewSeries, cmd3})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(capWindow, 1);
    layout->addWidget(Label1);
    layout->addLayout(buttons);

    connect(capWindow, &CaptureWindow::started, this, [this] { captureEnabled(true); });
    connect(CMD1, &QPushButton::clicked, capWindow, &CaptureWindow::start);
    connect(cmd2, &QPushButton::clicked, capWindow, &CaptureWindow::formatDialog);
    connect(cmdSource, &QPushButton::clicked, capWindow, &CaptureWindow::sourceDialog);
    connect(cmd4, &QPushButton::clicked, this, &frmAcquireImage::CaptureStill);
    connect(cmdNewSeries, &QPushButton::clicked, this, &frmAcquireImage::cmdNewSeries_Click);
    // Releases the device; "Start Cap" takes it again, and nothing can be captured until then.
    connect(cmd3, &QPushButton::clicked, capWindow, [this] {
        capWindow->release();
        captureEnabled(false);
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QWidget::close);

    capWindow->start();
}

void frmAcquireImage::captureEnabled(bool started)
{
    // A dialog the device lacks is not offered, so no button does nothing.
    cmd2->setEnabled(started && capWindow->hasFormatDialog());
    cmdSource->setEnabled(started && capWindow->hasSourceDialog());
    cmd4->setEnabled(started);
}

void frmAcquireImage::cmdNewSeries_Click()
{
    if (m_app.session().study())
        m_app.session().newSeries();
    else
        m_app.prompter.message(kNoStudyOpen);
}

void frmAcquireImage::CaptureStill()
{
    auto fail = [this](const QString& description) { m_app.prompter.message(description); };
    // The running number is taken only by a still that is saved.
    short number = m_app.driverCaptureCounter;
    const NextStill next = nameSessionStill(m_app.session(), m_app.g.gTempFolder, modGeneral::TimeStampName(), number,
        QStringLiteral("No more frames can be captured: this window's running number has reached its limit of %1. "
                       "Restart the program to capture again."));
    if (!next.files)
        return fail(next.error);

    const WaitCursor wait;
    const platform::FrameGrab grab = capWindow->grabFrame();
    if (!grab.ok())
        return fail(grab.error);
    if (const QString error = CaptureSessionStill(m_app.session(), grab.image, *next.files, m_app.g.gCompanyName);
        !error.isEmpty())
        return fail(error);
    m_app.driverCaptureCounter = number;
    // The capture window keeps the keyboard, so Alt+C and Enter go on capturing.
    m_app.links().showViewerWithoutFocus();
    m_app.prompter.beep();
}

void frmAcquireImage::closeEvent(QCloseEvent* event)
{
    // The closed window is freed only at its next use: the device is released now.
    capWindow->release();
    event->accept();
}
