#include "app/AppLinks.h"

#include "core/OptionsBox.h"
#include "core/frmLog.h"
#include "core/frmMain.h"
#include "core/frmOptions.h"
#include "core/frmTransaction.h"
#include "core/ops/Log.h"
#include "ui/AppContext.h"
#include "viewer/MediaPlayerControl.h"
#include "viewer/frmImageViewer.h"
#include "viewer/frmVideo.h"

#include <QCheckBox>
#include <QLabel>

namespace {

template <class W> W* loaded(AppContext& app)
{
    return app.windows.isLoaded(QString::fromLatin1(W::staticMetaObject.className())) ? app.windows.get<W>() : nullptr;
}

}

// The log window, loaded again for a line after it was closed.
class AppLinks::WindowLog : public Log {
public:
    explicit WindowLog(AppContext& app) : m_app(app) { }
    void LogMessage(const QString& text) override
    {
        if (auto* log = m_app.windows.get<frmLog>())
            log->LogMessage(text);
    }

private:
    AppContext& m_app;
};

bool AppLinks::viewerVisible()
{
    auto* viewer = loaded<frmImageViewer>(m_app);
    return viewer && viewer->isVisible();
}

void AppLinks::showViewer()
{
    m_app.windows.show(QStringLiteral("frmImageViewer"));
}

void AppLinks::showViewerWithoutFocus()
{
    m_app.windows.showWithoutFocus(QStringLiteral("frmImageViewer"));
}

void AppLinks::playClip(const QString& path)
{
    if (auto* video = m_app.windows.get<frmVideo>()) {
        video->Video->setFilename(path);
        m_app.windows.show(QStringLiteral("frmVideo"));
    }
}

bool AppLinks::holdStudyForImages()
{
    auto* editor = loaded<frmTransaction>(m_app);
    return editor && editor->HoldStudyForImages();
}

QString AppLinks::captureSource()
{
    // The label is the source, whatever the setting says: the picker writes both at once.
    auto* main = loaded<frmMain>(m_app);
    return main ? main->lblSource->text() : QString();
}

void AppLinks::setCaptureSource(const QString& name)
{
    if (auto* main = loaded<frmMain>(m_app))
        main->lblSource->setText(name);
}

DicomOptions AppLinks::dicomOptions()
{
    return currentDicomOptions(m_app);
}

bool AppLinks::maintenanceMode()
{
    // Asking loads the settings dialog hidden when it is not loaded, which starts with the switch off.
    const auto* options = m_app.windows.get<frmOptions>();
    return options && options->chkDebugMode->isChecked();
}

Log& AppLinks::log()
{
    if (!m_log)
        m_log = std::make_unique<WindowLog>(m_app);
    return *m_log;
}
