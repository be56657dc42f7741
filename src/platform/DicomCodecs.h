#pragma once

namespace platform {

// Registers once per process every decoder DCMTK has here (JPEG, JPEG-LS, RLE) and the JPEG encoder the program
// writes with. The program calls it at start-up; the platform's reading, writing and sending call it too, for
// hosts such as tests.
void registerDicomCodecs();

}
