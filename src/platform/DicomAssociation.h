#pragma once

#include "platform/DicomNode.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmnet/scu.h>

#include <QString>

// What the DICOM clients share: setting up a DcmSCU for a node and turning DCMTK's conditions into texts.
namespace platform::dicom {

// The process set up for a client that opens its own association: DCMTK's logging, Nagle off, the connect and
// send timeouts.
void prepareConnection(const DicomTimeouts& timeouts);

// Titles, peer and timeouts; blocking waits become non-blocking ones so the DIMSE timeout applies, and a send
// the node does not take ends after the DIMSE timeout too. DCMTK keeps the connect and send timeouts
// process-wide: clients of one process should use the same values.
void configure(DcmSCU& scu, const DicomNode& node, const DicomTimeouts& timeouts);

// Proposes the abstract syntax in the two little-endian uncompressed transfer syntaxes.
void proposeUncompressed(DcmSCU& scu, const char* abstractSyntax);

// Opens the association of a configured DcmSCU with the contexts it proposes; "" or the failure's clear text.
QString associate(DcmSCU& scu, const DicomNode& node);

// True for a failure of a step that waited waitedMs because the node did not answer or take data in time: such
// an association is not opened again, since the node would keep the next one waiting as long.
bool timedOut(const OFCondition& condition, qint64 waitedMs, const DicomTimeouts& timeouts);

// A clear text for a failed association: refused, nobody listening, no answer, no accepted context.
QString associationError(const OFCondition& condition, const DicomNode& node);

QString text(const OFString& value);
QString text(const OFCondition& condition);

}
