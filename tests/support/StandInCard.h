#pragma once

#include <QString>

// A capture card for a machine that has none: a GStreamer device provider in the test process offers one
// "Video/Source" device, found by the device monitor like any card. Its picture is a live test pattern that the
// test can pull out, ending the stream as an unplugged card does.
namespace standInCard {

inline const QString kName = QStringLiteral("Stand-in Card");

// Registers the provider (once per process).
void install();
// Ends the stream of the card's element made last.
void unplug();

}
