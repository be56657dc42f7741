#pragma once

#include "core/ops/DicomOptions.h"
#include "core/ops/OpenStudy.h"

#include <QString>
#include <optional>

class Log;
class ViewerImages;
struct ImageListRow;

// What a window of one subsystem asks of the windows of another. The program's composition root (app/) answers
// each over the window registry, so no window includes a window of another subsystem.
class Links {
public:
    virtual ~Links() = default;

    // The study editor: its open study (nothing when no editor is loaded); the image number that stamping new
    // images advanced the study to (see FillDicomHeader); a new series of the open study.
    virtual std::optional<OpenStudy> openStudy() = 0;
    virtual void setImageNumber(qint64 number) = 0;
    virtual void newSeries() = 0;

    // The open study's image list: its stored files loaded afresh; a row appended (false when no list is open);
    // how many of its files are new, not yet in the image store; those saved (false when they were not, and the
    // user was told why); those dropped, with the files the workstation made for them.
    virtual void loadImageList() = 0;
    virtual bool addToImageList(const ImageListRow& row) = 0;
    virtual int newImageCount() = 0;
    virtual bool saveNewImages() = 0;
    virtual void discardNewImages() = 0;

    // The viewer's images, loading the viewer hidden; the same only when the viewer is loaded.
    virtual ViewerImages& viewerImages() = 0;
    virtual ViewerImages* loadedViewerImages() = 0;
    virtual bool viewerVisible() = 0;
    // Shows the viewer and brings it forward with the keyboard: the user asked to look at it.
    virtual void showViewer() = 0;
    // Shows the viewer and leaves the keyboard with the window in use, so its keys go on working there (capture).
    virtual void showViewerWithoutFocus() = 0;
    // Plays a clip in the video window.
    virtual void playClip(const QString& path) = 0;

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
