#pragma once

#include <QString>
#include <vector>

typedef struct _GstElement GstElement;

namespace platform {

// One picture control of a capture device (brightness, contrast, hue, saturation, or whatever else its driver
// offers), named and ranged as the device gives it.
struct CaptureControl {
    QString name;
    int minimum = 0;
    int maximum = 0;
    int value = 0;
};

// The picture controls of a capture device's source element, through GStreamer's colour-balance interface: V4L2
// cameras and capture cards offer their controls so. A value set applies to the running device at once, and the
// device keeps it (a V4L2 driver until the device is reset or unplugged), so the program stores none. A source
// without the interface has no controls. Any thread.
class CaptureControls {
public:
    // No controls.
    CaptureControls() = default;
    // The controls of the source, or of the first element inside it that has them when it is a bin.
    explicit CaptureControls(GstElement* source);
    ~CaptureControls();
    CaptureControls(const CaptureControls& other);
    CaptureControls& operator=(const CaptureControls& other);

    // The controls with their current values, read afresh from the device.
    std::vector<CaptureControl> list() const;
    bool isEmpty() const;
    // Sets the named control, clamped to its range; false when the device has no control of that name.
    bool set(const QString& name, int value) const;

private:
    GstElement* m_balance = nullptr;
};

}
