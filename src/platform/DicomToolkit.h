#pragma once

class DcmFileFormat;

namespace platform {

class DicomImage;

// The toolkit's object behind an image, for the code that works through the toolkit itself (network, directory,
// the viewer's rendering, tests that check the toolkit's reading). Everything else uses DicomImage's own members.
DcmFileFormat& toolkitFile(DicomImage& image);
const DcmFileFormat& toolkitFile(const DicomImage& image);

}
