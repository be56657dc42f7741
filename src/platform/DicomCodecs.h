#pragma once

namespace platform {

// Registers once per process every decoder DCMTK has here (JPEG, JPEG-LS, RLE) and the JPEG encoder the program
// writes with. The program calls it at start-up; the platform's reading, writing and sending call it too, for
// hosts such as tests.
void registerDicomCodecs();

// Whether DCMTK's own warning and error lines go to standard error; off unless maintenance mode asks for them.
// They still reach the platform's own listeners, which turn them into reasons.
void showToolkitLog(bool shown);
// The setting the last showToolkitLog gave, off at first.
bool toolkitLogShown();

}
