#pragma once

#include "platform/GstSupport.h"

#include <QString>

namespace platform {

// The sound that goes with the test pattern: a steady tone, so clips with sound can be made on any machine.
inline const QString kTestToneInput = QStringLiteral("Test Tone");

// The sound input recorded with a capture device's clips: the test tone for the test pattern; for a camera or
// card its own sound device as GStreamer's device monitor reports it (class "Audio/Source", on the same bus
// position or named after it); otherwise the station's default sound input. "" when the station has none.
// Any thread; each call asks the system afresh.
QString soundInputOf(const QString& videoDevice);

namespace gst {
// A new source element (its reference owned, not floating) of the named sound input that hands out chunks of about
// chunkNs each (0: the input's own size); null, with the reason, when the input is not present.
Ref<GstElement> createSoundSource(const QString& input, quint64 chunkNs, int rate, QString* error);
}

}
