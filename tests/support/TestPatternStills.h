#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class StudySession;
class ViewerImage;

// Stills of the session's open study captured from the Test Pattern (320 x 240) the way every capture window
// makes them: each grabbed frame coded once, written to its file in folder, listed as a "New" row and held by the
// viewer's images, never read back. The files written, in order; fewer than count when a step failed, with why in
// error.
QStringList captureTestPatternStills(StudySession& session, const QString& folder, int count, QString* error);

// The viewer's image as a later "Save as..." in its own syntax writes it (written to path): what the viewer holds.
QByteArray heldImageBytes(const ViewerImage& image, const QString& path);
