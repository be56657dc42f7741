#include "viewer/frmVideo.h"

#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/Named.h"
#include "ui/modGeneral.h"
#include "viewer/MediaPlayerControl.h"

#include <QCloseEvent>

namespace {

// The player's place in the window, and what of the window's inner size it leaves free (200 by 500 twips).
constexpr QPoint kVideoOrigin(7, 7);
constexpr int kSpareWidth = 200 / 15;
constexpr int kSpareHeight = 500 / 15;

}

frmVideo::frmVideo(AppContext& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("frmVideo"));
    setWindowTitle(QStringLiteral("Video"));
    resize(560, 480);
    Video = named(new MediaPlayerControl(this), "Video");
    Video->move(kVideoOrigin);
    connect(Video, &MediaPlayerControl::errorOccurred, this, &frmVideo::Video_Error);
    Form_Load();
    Form_Resize();
}

void frmVideo::Form_Load()
{
    modGeneral::RestoreWindowPlacement(m_app, *this);
}

void frmVideo::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmVideo::Form_Resize()
{
    // A window too small for the player leaves it at its last size.
    const QSize size(width() - kSpareWidth, height() - kSpareHeight);
    if (size.width() > 0 && size.height() > 0)
        Video->resize(size);
}

void frmVideo::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

void frmVideo::Form_Unload()
{
    modGeneral::SaveWindowPlacement(m_app, *this);
    Video->close();
}

void frmVideo::Video_Error(const QString& text)
{
    m_app.prompter.message(text);
}
