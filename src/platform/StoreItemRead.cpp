#include "platform/StoreItemRead.h"

#include "platform/DicomAssociation.h"
#include "platform/DicomImage.h"
#include "platform/DicomPixels.h"
#include "platform/DicomValues.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcmetinf.h>

#include <QFile>
#include <QFileInfo>

namespace platform::storeitems {

namespace {

QString readError(const OFCondition& condition)
{
    return QStringLiteral("Cannot read the file: %1").arg(dicom::text(condition));
}

// A file's values are read with it in one pass up to this size; in a larger file the values over a few kilobytes
// stay in the file until they are written to the network, so memory stays small whatever the file holds.
constexpr Uint32 kReadWholeUpTo = 4 << 20;

QString unopenedError(const QString& path)
{
    return QFileInfo(path).isFile() ? readError(EC_InvalidStream) : QStringLiteral("The file does not exist.");
}

// Reads the file header, refuses a deflated data set before any of it is read (the toolkit would trust and
// allocate every length it claims), then reads the data set (when asked for) in the same pass. Values longer than
// maxReadLength stay in the file; 0 reads every value of a file up to kReadWholeUpTo.
OFCondition readFile(const QString& path, DcmMetaInfo& meta, DcmDataset* dataset, Uint32 maxReadLength, QString& error)
{
    DcmInputFileStream stream(OFFilename(QFile::encodeName(path).constData()));
    if (stream.status().bad()) {
        error = unopenedError(path);
        return stream.status();
    }
    if (maxReadLength == 0)
        maxReadLength = stream.avail() <= kReadWholeUpTo ? Uint32(stream.avail()) : DCM_MaxReadLength;
    meta.transferInit();
    OFCondition status = meta.read(stream, EXS_Unknown, EGL_noChange, maxReadLength);
    meta.transferEnd();
    E_TransferSyntax syntax = EXS_Unknown;
    OFString syntaxUid;
    if (status.good() && meta.findAndGetOFString(DCM_TransferSyntaxUID, syntaxUid).good())
        syntax = DcmXfer(syntaxUid.c_str()).getXfer();
    if (status.good() && syntax == EXS_DeflatedLittleEndianExplicit) {
        error = deflatedRefusal(path);
        return EC_UnsupportedEncoding;
    }
    if (status.good() && dataset) {
        dataset->transferInit();
        status = dataset->read(stream, syntax, EGL_noChange, maxReadLength);
        dataset->transferEnd();
    }
    if (status.bad())
        error = readError(status);
    return status;
}

// What a data set says of itself: its SOP class and syntax (and instance UID into result); unreadable, and why in
// result, when it names no SOP class or instance.
Scanned describe(const DcmDataset& dataset, StoreItemResult& result)
{
    Scanned scanned;
    OFString sopClass;
    OFString sopInstance;
    auto& readable = const_cast<DcmDataset&>(dataset);
    readable.findAndGetOFString(DCM_SOPClassUID, sopClass);
    readable.findAndGetOFString(DCM_SOPInstanceUID, sopInstance);
    result.sopInstanceUid = dicom::text(sopInstance);
    if (sopClass.empty() || sopInstance.empty()) {
        result.outcome = StoreOutcome::Unreadable;
        result.description = QStringLiteral("It holds no SOP class or SOP instance UID.");
        return scanned;
    }
    scanned.readable = true;
    scanned.sopClass = sopClass.c_str();
    scanned.sopInstance = sopInstance.c_str();
    scanned.syntax = dicom::savedSyntax(dataset);
    return scanned;
}

// The same from a file header that names the SOP class and instance and the syntax; false when it does not.
bool describeHeader(DcmMetaInfo& meta, Scanned& scanned, StoreItemResult& result)
{
    OFString sopClass;
    OFString sopInstance;
    OFString syntax;
    meta.findAndGetOFString(DCM_MediaStorageSOPClassUID, sopClass);
    meta.findAndGetOFString(DCM_MediaStorageSOPInstanceUID, sopInstance);
    meta.findAndGetOFString(DCM_TransferSyntaxUID, syntax);
    const E_TransferSyntax xfer = DcmXfer(syntax.c_str()).getXfer();
    if (sopClass.empty() || sopInstance.empty() || xfer == EXS_Unknown)
        return false;
    result.sopInstanceUid = dicom::text(sopInstance);
    scanned.readable = true;
    scanned.sopClass = sopClass.c_str();
    scanned.sopInstance = sopInstance.c_str();
    scanned.syntax = xfer;
    return true;
}

}

Scanned scan(const StoreItem& item, StoreItemResult& result)
{
    if (item.dataset)
        return describe(*item.dataset, result);
    DcmMetaInfo meta;
    if (readFile(item.path, meta, nullptr, 256, result.description).bad()) {
        result.outcome = StoreOutcome::Unreadable;
        return {};
    }
    Scanned scanned;
    if (describeHeader(meta, scanned, result))
        return scanned;
    DcmMetaInfo none;
    DcmDataset dataset;
    if (readFile(item.path, none, &dataset, 256, result.description).bad()) {
        result.outcome = StoreOutcome::Unreadable;
        return {};
    }
    return describe(dataset, result);
}

// What goes out of an image held in memory: a copy, so that converting it cannot change the image, with the
// attributes of its saved file only: without the directory record attributes (group 0004) that link it to its
// list row, and without a character set that only reading declared.
std::unique_ptr<DcmDataset> copyToSend(const StoreItem& item)
{
    auto copy = std::make_unique<DcmDataset>(*item.dataset);
    for (unsigned long i = copy->card(); i-- > 0;)
        if (copy->getElement(i)->getGTag() == 0x0004)
            delete copy->remove(i);
    if (item.characterSetAddedOnRead && !dicomvalues::hasNonAsciiText(*copy))
        copy->findAndDeleteElement(DCM_SpecificCharacterSet);
    return copy;
}

std::optional<Ready> prepare(const StoreItem& item, StoreItemResult& result)
{
    Ready ready;
    if (item.dataset) {
        ready.dataset = copyToSend(item);
    } else {
        ready.dataset = std::make_unique<DcmDataset>();
        DcmMetaInfo meta;
        if (readFile(item.path, meta, ready.dataset.get(), 0, result.description).bad()) {
            result.outcome = StoreOutcome::Unreadable;
            return std::nullopt;
        }
    }
    // Pixels that do not match their description are neither decoded nor sent.
    if (const QString problem = dicom::pixelDataProblem(*ready.dataset); !problem.isEmpty()) {
        result.outcome = StoreOutcome::Unreadable;
        result.description = QStringLiteral("The image does not hold the pixels it describes: %1.").arg(problem);
        return std::nullopt;
    }
    ready.own = describe(*ready.dataset, result);
    if (!ready.own.readable)
        return std::nullopt;
    return ready;
}

}
