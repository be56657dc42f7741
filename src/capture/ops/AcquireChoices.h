#pragma once

#include "platform/ClipCodecs.h"
#include "platform/VideoFormat.h"

#include <QSize>
#include <QStringList>
#include <optional>
#include <vector>

namespace platform {
class SettingsStore;
}

// The option lists of the video capture window, in their order.
namespace acquireLists {
// "[Default/No Recompression]", then each rate from 8 to 48 KHz in 8 and 16 bit, mono and stereo: 37 entries.
QStringList audioFormats();
// The clip's sound format of an audio-format entry; entry 0, "[Default/No Recompression]", sets no field.
platform::SoundFormat audioFormatOf(int index);
QStringList dataRates();   // KB/s
QStringList interleaves(); // frames
QStringList keyFrames();   // seconds
// "Default" and the common sizes up to 640x480, and with PAL also "720x576".
QStringList resolutions(bool withPal = true);
}

// The size a resolution entry asks of the device: "640x480" is 640 by 480, "Default" (or anything that is no size)
// is 0 by 0, the device's own size.
QSize requestedSize(const QString& entry);

// The window's saved choices, section "Codec": numbers, a missing or unreadable value reading as 0.
struct AcquireChoices {
    int showOptions = 0;
    int device = 0;
    int audio = 0;
    int captureAudio = 0;
    int hitOKToCapture = 0;
    int resolution = 0;
    int type = 0;

    static AcquireChoices load(const platform::SettingsStore& settings);
    // "" when stored; else why not.
    QString save(platform::SettingsStore& settings) const;
};

// Ten preset slots of capture formats in the settings store, each kept as its caps text.
constexpr int kPresetSlots = 10;
// "" when stored; else why not.
QString savePreset(platform::SettingsStore& settings, int slot, const platform::VideoFormat& format);
std::optional<platform::VideoFormat> loadPreset(const platform::SettingsStore& settings, int slot);
// Nothing was ever saved into the slot.
bool presetIsEmpty(const platform::SettingsStore& settings, int slot);
