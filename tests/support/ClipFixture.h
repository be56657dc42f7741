#pragma once

#include <QString>

// Records about the given time of the test pattern at the given size into an AVI file; returns "" or why not.
QString recordTestClip(const QString& path, int milliseconds = 1000, int width = 320, int height = 240);
