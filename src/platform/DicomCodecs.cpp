#include "platform/DicomCodecs.h"

#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpls/djdecode.h>

#include <dcmtk/oflog/oflog.h>

#include <atomic>
#include <mutex>

namespace platform {

void registerDicomCodecs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        DJDecoderRegistration::registerCodecs();
        // The image keeps its identity when written lossy: our callers give it the SOP instance UID it has.
        DJEncoderRegistration::registerCodecs(ECC_lossyYCbCr, EUC_never);
        DJLSDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
    });
}

namespace {
std::atomic<bool> g_toolkitLogShown {false};
}

void showToolkitLog(bool shown)
{
    g_toolkitLogShown = shown;
    // The root logger at the level a workstation keeps, its console line removed when hidden: the level stays, so
    // the listeners on the toolkit's loggers still hear every error.
    OFLog::configure(OFLogger::WARN_LOG_LEVEL);
    if (!shown)
        dcmtk::log4cplus::Logger::getRoot().removeAllAppenders();
}

bool toolkitLogShown()
{
    return g_toolkitLogShown;
}

}
