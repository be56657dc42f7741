#pragma once

#include "platform/DicomNode.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmnet/scu.h>

#include <QString>

// What the DICOM clients share: setting up a DcmSCU for a node and turning DCMTK's conditions into texts.
namespace platform::dicom {

// The process set up for a client that opens its own association: DCMTK's logging, Nagle off, the connect timeout.
void prepareConnection(const DicomTimeouts& timeouts);

// Titles, peer and timeouts; blocking waits become non-blocking ones so the DIMSE timeout applies.
// DCMTK keeps the connect timeout process-wide: clients of one process should use the same value.
void configure(DcmSCU& scu, const DicomNode& node, const DicomTimeouts& timeouts);

// A clear text for a failed association: refused, nobody listening, no answer, no accepted context.
QString associationError(const OFCondition& condition, const DicomNode& node);

QString text(const OFString& value);
QString text(const OFCondition& condition);

}
