/*
 * Builds the option lists of the video capture window and turns entries into a requested size or a
 * sound format. It also reads and writes the window's numeric choices and the preset formats in
 * the settings store. Every value is stored under kApplication: the choices in section kCodec and
 * the presets in section kPresets under keys Preset0 to Preset9.
 */
#include "capture/ops/AcquireChoices.h"

#include "platform/SettingsStore.h"

#include <iterator>

namespace {

// The application key under which every value of this file is stored.
const QString kApplication = QStringLiteral("TevranTalvinorex");
const QString kCodec = QStringLiteral("Codec");
const QString kPresets = QStringLiteral("TestGUI");

// kAudioRates and kAudioHertz run in parallel: the same index gives an entry's label and its rate
// in hertz.
constexpr const char* kAudioRates[] = {"8", "11.025", "12", "16", "22.050", "24", "32", "44.100", "48"};
constexpr int kAudioHertz[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// A missing or non-numeric value converts to 0, because QString::toInt returns 0 on failure.
int number(const platform::SettingsStore& settings, const QString& key)
{
    return settings.get(kApplication, kCodec, key).trimmed().toInt();
}

}

namespace acquireLists {

QStringList audioFormats()
{
    QStringList entries {QStringLiteral("[Default/No Recompression]")};
    // Rates form the outer loop and the four kinds the inner one, so entry 1 + 4r + k is rate r
    // with kind k. That gives 9 × 4 + 1 = 37 entries.
    for (const char* rate : kAudioRates)
        for (const char* kind :
            {" KHz, 8 Bit, Mono", " KHz, 8 Bit, Stereo", " KHz, 16 Bit, Mono", " KHz, 16 Bit, Stereo"})
            entries << QString::fromLatin1(rate) + QString::fromLatin1(kind);
    return entries;
}

platform::SoundFormat audioFormatOf(int index)
{
    // Entry 1 + 4 r + k is rate r with kind k: 8 bit mono, 8 bit stereo, 16 bit mono, 16 bit stereo. The AVI file
    // holds it as PCM: 8 bit unsigned, 16 bit signed little-endian, the channels interleaved. Entry 0 (and anything
    // that is no entry) keeps the sound input's own rate and channels, in 16 bit unless the input gives 8.
    constexpr int kinds = 4;
    // For example, 37 is the last entry: (37 - 1) / 4 = 8 gives 48000 Hz, and kind 3 gives 16 bit
    // stereo. Entry 38, or entry 0, returns a default SoundFormat.
    if (index < 1 || index > int(std::size(kAudioHertz)) * kinds)
        return {};
    const int kind = (index - 1) % kinds;
    // For example, entry 6: kind (6 - 1) % 4 = 1 is 8 bit stereo, and rate (6 - 1) / 4 = 1 is
    // 11025 Hz.
    return {kAudioHertz[(index - 1) / kinds], kind < 2 ? 8 : 16, kind % 2 == 0 ? 1 : 2};
}

QStringList dataRates()
{
    return {"150", "300", "600", "900"};
}

QStringList interleaves()
{
    return {"1", "2", "5", "10"};
}

QStringList keyFrames()
{
    return {"1", "4", "8", "16"};
}

QStringList resolutions(bool withPal)
{
    QStringList entries {"Default", "80x60", "112x84", "120x90", "160x120", "192x144", "240x180", "320x240", "640x480"};
    if (withPal)
        entries << "720x576";
    return entries;
}

}

QSize requestedSize(const QString& entry)
{
    // The first 'x' splits the width from the height; an entry without one, such as "Default", is
    // 0 by 0.
    const int x = entry.indexOf(QLatin1Char('x'));
    if (x < 0)
        return {0, 0};
    bool wide = false;
    bool high = false;
    // Each side must convert as a short; "640x480" gives 640 by 480, while a non-number or an
    // out-of-range value on either side gives 0 by 0.
    const short width = entry.left(x).toShort(&wide);
    const short height = entry.mid(x + 1).toShort(&high);
    return wide && high ? QSize(width, height) : QSize(0, 0);
}

AcquireChoices AcquireChoices::load(const platform::SettingsStore& settings)
{
    AcquireChoices c;
    c.showOptions = number(settings, "ShowOptions");
    c.device = number(settings, "Device");
    c.audio = number(settings, "Audio");
    c.captureAudio = number(settings, "CaptureAudio");
    c.hitOKToCapture = number(settings, "HitOKToCapture");
    c.resolution = number(settings, "Resolution");
    c.type = number(settings, "Type");
    return c;
}

QString AcquireChoices::save(platform::SettingsStore& settings) const
{
    // Writes the same seven keys that load reads, in one saveAll call whose result is returned.
    const std::pair<const char*, int> values[] = {{"Type", type}, {"Audio", audio}, {"CaptureAudio", captureAudio},
        {"Device", device}, {"ShowOptions", showOptions}, {"HitOKToCapture", hitOKToCapture},
        {"Resolution", resolution}};
    QVector<platform::SettingsValue> stored;
    for (const auto& [key, value] : values)
        stored.append({kApplication, kCodec, QString::fromLatin1(key), QString::number(value)});
    return settings.saveAll(stored);
}

QString savePreset(platform::SettingsStore& settings, int slot, const platform::VideoFormat& format)
{
    const QString text = format.toText();
    // An out-of-range slot, or a format whose text is empty, is refused with a reason before
    // anything is written.
    if (slot < 0 || slot >= kPresetSlots || text.isEmpty())
        return QStringLiteral("This format cannot be kept as a preset.");
    // Returns settings.save's result; empty means the preset was stored.
    return settings.save(kApplication, kPresets, QStringLiteral("Preset%1").arg(slot), text);
}

namespace {

QString presetText(const platform::SettingsStore& settings, int slot)
{
    // Slot 3 is read from key "Preset3" in section kPresets.
    return settings.get(kApplication, kPresets, QStringLiteral("Preset%1").arg(slot));
}

}

std::optional<platform::VideoFormat> loadPreset(const platform::SettingsStore& settings, int slot)
{
    // An out-of-range slot gives nullopt without reading; otherwise fromText decides from the
    // stored text.
    if (slot < 0 || slot >= kPresetSlots)
        return std::nullopt;
    return platform::VideoFormat::fromText(presetText(settings, slot), nullptr);
}

bool presetIsEmpty(const platform::SettingsStore& settings, int slot)
{
    // Text of blanks only also counts as empty.
    return presetText(settings, slot).trimmed().isEmpty();
}
