#pragma once

namespace platform {

// Registers DCMTK's JPEG and RLE codecs once per process, before pixels change transfer syntax.
void registerDicomCodecs();

}
