#pragma once

#include "core/ops/DicomOptions.h"

#include <QString>

class Log;

// What a window of one subsystem asks of the windows of another: to show them, and the few values only another
// window holds. The program's composition root (app/) answers each over the window registry, so no window includes
// a window of another subsystem. What the windows share of the open study is in the study session, not here.
class Links {
public:
    virtual ~Links() = default;

    // Whether the viewer is on screen.
    virtual bool viewerVisible() = 0;
    // Shows the viewer and brings it forward with the keyboard: the user asked to look at it.
    virtual void showViewer() = 0;
    // Shows the viewer in front and leaves the keyboard with the window in use, so its keys go on working there
    // (capture).
    virtual void showViewerWithoutFocus() = 0;
    // Plays a clip in the video window.
    virtual void playClip(const QString& path) = 0;

    // The study editor validates the open study and writes its row before images are made for it, and from then
    // holds its patient; false (the reason shown) when it did not.
    virtual bool holdStudyForImages() = 0;

    // The capture source chosen on the main window.
    virtual QString captureSource() = 0;
    virtual void setCaptureSource(const QString& name) = 0;

    // The DICOM network and print options in use, from the options dialog.
    virtual DicomOptions dicomOptions() = 0;
    // The settings dialog's maintenance-mode switch, which turns the trace boxes on.
    virtual bool maintenanceMode() = 0;

    // The log window, shown at each line.
    virtual Log& log() = 0;
};
