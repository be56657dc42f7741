#pragma once

#include "platform/CaptureControls.h"

#include <QDialog>
#include <QList>
#include <vector>

class AppContext;
class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;

// The source page of a capture device: one slider for each picture control the device offers (brightness,
// contrast, hue, saturation, ...). A moved slider sets the running device at once, so the picture shows the change;
// OK keeps the values, Cancel puts back those the device had when the page opened. Shown modally; the caller sets
// the device's controls first.
class VideoSourcePage : public QDialog {
    Q_OBJECT
public:
    explicit VideoSourcePage(AppContext& app);

    void setControls(const platform::CaptureControls& controls);

    // One row per control, in the device's order; each slider is named "sld" followed by the control's name.
    QList<QLabel*> lblControls;
    QList<QSlider*> sldControls;
    QList<QLabel*> lblValues;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    void reject() override;

private:
    void clearRows();

    platform::CaptureControls m_controls;
    std::vector<platform::CaptureControl> m_opened;
    QGridLayout* m_rows;
};
