/*
 * Answers the Links questions by looking windows up in the AppContext registry. The context is
 * held by reference and must outlive this object, and the log forwarder is made on the first log()
 * call and then kept.
 */
#pragma once

#include "core/ops/Log.h"
#include "ui/Links.h"

#include <memory>

class AppContext;

// The links between the windows of the subsystems, answered over the window registry.
class AppLinks : public Links {
public:
    explicit AppLinks(AppContext& app) : m_app(app) { }

    bool viewerVisible() override;
    void showViewer() override;
    void showViewerWithoutFocus() override;
    void playClip(const QString& path) override;
    bool holdStudyForImages() override;
    QString captureSource() override;
    void setCaptureSource(const QString& name) override;
    DicomOptions dicomOptions() override;
    bool maintenanceMode() override;
    Log& log() override;

private:
    class WindowLog;

    AppContext& m_app;
    std::unique_ptr<Log> m_log;
};
