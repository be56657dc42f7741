#pragma once

#include "platform/VideoFormat.h"

#include <QString>
#include <optional>
#include <vector>

// The format of one output of the still-capture pipeline (the capture source, or the grabbed frame) and the
// media-type file that carries a chosen format from a format page to the next start of the stream.
class PinFormat {
public:
    explicit PinFormat(std::vector<platform::VideoFormat> offered) : m_offered(std::move(offered)) {}

    // False for an output that offers no format to choose: nothing is then loaded or saved.
    bool supported() const { return !m_offered.empty(); }
    const std::vector<platform::VideoFormat>& offered() const { return m_offered; }

    // Takes the file's format: the offered one equal to it, else the first offered at the same size and rate (the
    // grabber turns any pixel format into the frame's). False, with the reason, when the file holds no format or
    // none that this output offers; the current format then stays.
    bool load(const QString& path, QString* error = nullptr);
    // Writes the current format; the reason when there is none or the file cannot be written.
    QString save(const QString& path) const;

    std::optional<platform::VideoFormat> current;

private:
    std::vector<platform::VideoFormat> m_offered;
};

// What the grabbed frame can be: RGB pictures at every size and rate the source offers.
std::vector<platform::VideoFormat> grabbedFrameFormats(const std::vector<platform::VideoFormat>& sourceFormats);

// The one media-type file of the still-capture window, in the program's data folder.
QString mediaTypeFile(const QString& dataFolder);
