#pragma once

#include "platform/GstSupport.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

// An installed video encoder whose output an AVI file takes, with what it lets the user set.
struct ClipCodec {
    QString factory; // the GStreamer element, "jpegenc"
    QString name;    // as listed: "Motion JPEG (jpegenc)"
    QString about;   // what it is and who made it, as its plugin says
    bool quality = false;
    bool dataRate = false;
    bool keyFrames = false;
};

// The encoders of this machine that avimux takes, Motion JPEG first (it is always there, so the default clip
// works on every machine), then the others by name. Any thread.
std::vector<ClipCodec> clipCodecs();

// The sound of a clip, as PCM in the AVI file; a field of 0 keeps what the sound input gives.
struct SoundFormat {
    int rate = 0;     // samples per second
    int bits = 0;     // 8 (unsigned) or 16 (signed) per sample
    int channels = 0; // 1 mono, 2 stereo
};

// How a clip is encoded.
struct ClipOptions {
    QString codec = QStringLiteral("jpegenc");
    int quality = 75;        // 0..100, for a codec that takes it
    int keyFrameSeconds = 0; // 0 leaves key frames to the encoder
    int bytesPerSecond = 0;  // 0 sets no data-rate limit
    // The encoder's own settings by property name, in GStreamer's text form, applied after the ones above.
    std::vector<std::pair<QString, QString>> settings;
    // A live clip's sound: the input (soundInputOf) and its format; "" records none.
    QString soundInput;
    SoundFormat soundFormat;
    int interleaveFrames = 0; // the sound written in chunks this many pictures long; 0 as the input gives it
};

// One setting of an encoder element that the user may change: a writable property of its own (not one every
// element has), with its range and its value on a new element.
struct EncoderSetting {
    enum class Kind { Whole, Fraction, Switch, Choice };
    QString name;    // the property, "quality"
    QString caption; // its short description
    QString about;   // its long one
    Kind kind = Kind::Whole;
    double minimum = 0;
    double maximum = 0;
    QStringList choices; // a Choice's values, in the element's order
    QString value;       // in GStreamer's text form: a number, "true"/"false", a choice
};
// Empty when the encoder is not installed. Any thread.
std::vector<EncoderSetting> encoderSettings(const QString& factory);

namespace gst {
// A new encoder element of the options' codec with the options applied for the given frame rate; null, with the
// reason, when the codec is not installed.
Ref<GstElement> createClipEncoder(const ClipOptions& options, double framesPerSecond, QString* error);
}

}
