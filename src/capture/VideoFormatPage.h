#pragma once

#include "platform/VideoFormat.h"

#include <QDialog>
#include <optional>
#include <vector>

class AppContext;
class QComboBox;
class QPushButton;

// The format page of a capture output: pixel format, size and frame rate, each list filled from what the output
// offers for the choice before it. Shown modally; the caller sets the offered formats first and reads the chosen
// one after OK.
class VideoFormatPage : public QDialog {
    Q_OBJECT
public:
    explicit VideoFormatPage(AppContext& app);

    // The current format is preselected; without one (or one not offered) the first offered format is.
    void setFormats(const QString& caption, std::vector<platform::VideoFormat> offered,
        const std::optional<platform::VideoFormat>& current);
    // The offered format the three lists show; nothing when nothing is offered.
    std::optional<platform::VideoFormat> chosen() const;
    // Selects an offered format in the three lists; false when it is not offered.
    bool select(const platform::VideoFormat& format);

    QComboBox* cboFormat;
    QComboBox* cboSize;
    QComboBox* cboRate;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

private:
    void fillSizes();
    void fillRates();
    std::vector<platform::VideoFormat> matching(bool bySize, bool byRate) const;

    std::vector<platform::VideoFormat> m_offered;
};
