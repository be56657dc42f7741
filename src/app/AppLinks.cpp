#include "app/AppLinks.h"

#include "core/OptionsBox.h"
#include "core/frmLog.h"
#include "core/frmMain.h"
#include "core/frmOptions.h"
#include "core/frmTransaction.h"
#include "core/ops/Log.h"
#include "images/ctlImageList.h"
#include "ui/AppContext.h"
#include "viewer/DicomViewer.h"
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

std::optional<OpenStudy> AppLinks::openStudy()
{
    if (auto* editor = loaded<frmTransaction>(m_app))
        return editor->openStudy();
    return std::nullopt;
}

void AppLinks::setImageNumber(qint64 number)
{
    if (auto* editor = loaded<frmTransaction>(m_app))
        editor->setImageNumber(number);
}

void AppLinks::newSeries()
{
    if (auto* editor = loaded<frmTransaction>(m_app))
        editor->NewSeries();
}

ctlImageList* AppLinks::imageList()
{
    auto* editor = loaded<frmTransaction>(m_app);
    return editor ? qobject_cast<ctlImageList*>(editor->ctlImageList1.data()) : nullptr;
}

void AppLinks::loadImageList()
{
    if (auto* list = imageList())
        list->LoadImages();
}

bool AppLinks::addToImageList(const ImageListRow& row)
{
    auto* list = imageList();
    if (!list)
        return false;
    list->GrdFilesAddImage(
        row.status, row.fileType, row.serverName, row.serverFolder, row.fileDir, row.fileName, row.fileId);
    return true;
}

int AppLinks::newImageCount()
{
    auto* list = imageList();
    return list ? list->newRowCount() : 0;
}

bool AppLinks::saveNewImages()
{
    auto* list = imageList();
    return !list || list->saveNewFiles();
}

void AppLinks::discardNewImages()
{
    if (auto* list = imageList())
        list->discardNewFiles();
}

ViewerImages& AppLinks::viewerImages()
{
    // The registry always holds the viewer (registerWindows), so it loads here.
    return m_app.windows.get<frmImageViewer>()->Viewer->Images();
}

ViewerImages* AppLinks::loadedViewerImages()
{
    auto* viewer = loaded<frmImageViewer>(m_app);
    return viewer ? &viewer->Viewer->Images() : nullptr;
}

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
