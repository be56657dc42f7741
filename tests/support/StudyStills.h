#pragma once

#include "core/ops/OpenStudy.h"

#include <QImage>
#include <memory>

class ViewerImage;
class ViewerImages;

// Stills of an open study as the tests and the benchmarks need them, made the way the capture windows make them.
// No test framework: the benchmarks use it too.

// The study as the editor hands it out: accession 88, patient 77 ÇELIK, ÜMIT ŞENER (letters beyond ASCII, so every
// writer meets them), born 4 July 1961, exam US1 "Abdomen" on 15 December 2026 at 09:15, series 1 of new UIDs.
OpenStudy stillsStudy();

// A picture of one colour, its hue from the seed.
QImage stillPicture(int seed, const QSize& size = QSize(64, 48));

// The viewer's image of a still of the study: the shared header (the study's image number advanced) and the
// picture's pixels, held in memory. Null when the toolkit refuses it.
std::shared_ptr<ViewerImage> studyStill(OpenStudy& study, const QImage& picture);

// Adds count stills of the study, each of its own colour, to the viewer's images. False when one is refused.
bool addStudyStills(ViewerImages& images, OpenStudy& study, int count, const QSize& size = QSize(64, 48));
