/*
 * PinFormat keeps the formats an output offers and its current choice. load reads a media-type
 * file and matches the saved format against the offered list; save writes the current choice back.
 * grabbedFrameFormats turns the source's formats into raw RGB ones without duplicates.
 * mediaTypeFile names the file in a given folder.
 */
#include "capture/ops/PinFormat.h"


#include <QDir>
#include <QFileInfo>
#include <algorithm>

using platform::VideoFormat;

bool PinFormat::load(const QString& path, QString* error)
{
    const std::optional<VideoFormat> saved = platform::loadVideoFormat(path, error);
    if (!saved)
        return false;
    // An exact match with an offered format is preferred.
    auto it = std::find(m_offered.begin(), m_offered.end(), *saved);
    if (it == m_offered.end())
        it = std::find_if(m_offered.begin(), m_offered.end(), [&](const VideoFormat& f) {
            // The copy takes the candidate's media type and pixel format, so only the remaining
            // fields, such as size and rate, decide the match.
            VideoFormat sameSize = *saved;
            sameSize.mediaType = f.mediaType;
            sameSize.pixelFormat = f.pixelFormat;
            return f == sameSize;
        });
    if (it == m_offered.end()) {
        if (error)
            *error = QStringLiteral("The saved format %1 is not offered here.").arg(saved->label());
        return false;
    }
    // current changes only on success; each failure path above returns before this.
    current = *it;
    return true;
}

QString PinFormat::save(const QString& path) const
{
    if (!current)
        return QStringLiteral("There is no format to save.");
    // Creates the file's folder first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return platform::saveVideoFormat(path, *current);
}

std::vector<VideoFormat> grabbedFrameFormats(const std::vector<VideoFormat>& sourceFormats)
{
    std::vector<VideoFormat> result;
    // f is taken by value, so the source list is not changed.
    for (VideoFormat f : sourceFormats) {
        f.mediaType = VideoFormat::kRaw;
        f.pixelFormat = QStringLiteral("RGB");
        // Sources that differ only in media type or pixel format collapse into one entry, kept in
        // order of first appearance.
        if (std::find(result.begin(), result.end(), f) == result.end())
            result.push_back(f);
    }
    return result;
}

QString mediaTypeFile(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("mtsave.mt"));
}
