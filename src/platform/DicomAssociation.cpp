#include "platform/DicomAssociation.h"

#include "platform/DicomCodecs.h"

#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/cond.h>
#include <dcmtk/dcmnet/dcmtrans.h>
#include <dcmtk/dcmnet/dul.h>
#include <dcmtk/oflog/oflog.h>

#include <QByteArray>
#include <mutex>

namespace platform::dicom {

namespace {

void prepareProcess()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Nagle's algorithm holds back every small C-STORE PDU for the peer's delayed ACK, which costs two
        // orders of magnitude on a study of small images. DCMTK 3.6.7 turns it off through this variable.
        if (!qEnvironmentVariableIsSet("TCP_NODELAY"))
            qputenv("TCP_NODELAY", "1");
        // DCMTK logs every request at its default level; warnings and errors are what a workstation keeps.
        showToolkitLog(toolkitLogShown());
    });
}

}

void prepareConnection(const DicomTimeouts& timeouts)
{
    prepareProcess();
    dcmConnectionTimeout.set(timeouts.connect);
    dcmSocketSendTimeout.set(timeouts.dimse);
}

void configure(DcmSCU& scu, const DicomNode& node, const DicomTimeouts& timeouts)
{
    prepareProcess();
    scu.setAETitle(node.callingAe.toStdString().c_str());
    scu.setPeerHostName(node.host.trimmed().toStdString().c_str());
    scu.setPeerPort(node.portNumber());
    scu.setPeerAETitle(node.calledAe.toStdString().c_str());
    scu.setConnectionTimeout(timeouts.connect);
    scu.setACSETimeout(static_cast<Uint32>(timeouts.association));
    scu.setDIMSETimeout(static_cast<Uint32>(timeouts.dimse));
    scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    // A node that accepts the association and stops reading would otherwise hold a send for DCMTK's default of
    // 60 seconds.
    dcmSocketSendTimeout.set(timeouts.dimse);
}

void proposeUncompressed(DcmSCU& scu, const char* abstractSyntax)
{
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    scu.addPresentationContext(abstractSyntax, syntaxes);
}

QString associate(DcmSCU& scu, const DicomNode& node)
{
    OFCondition result = scu.initNetwork();
    if (result.good())
        result = scu.negotiateAssociation();
    return result.good() ? QString() : associationError(result, node);
}

bool timedOut(const OFCondition& condition, qint64 waitedMs, const DicomTimeouts& timeouts)
{
    // A send the node does not take ends as a plain I/O error once the socket's send timeout has passed; DCMTK
    // keeps no sign of the timeout in it, so the time the step waited tells.
    return condition == DIMSE_NODATAAVAILABLE || condition == DUL_READTIMEOUT
        || waitedMs >= qint64(timeouts.dimse) * 1000;
}

QString associationError(const OFCondition& condition, const DicomNode& node)
{
    if (condition == DUL_ASSOCIATIONREJECTED)
        return QStringLiteral("The node %1 refused the association (check the called AE title \"%2\" and the "
                              "calling AE title \"%3\").")
            .arg(node.describe(), node.calledAe, node.callingAe);
    if (condition == NET_EC_NoAcceptablePresentationContexts)
        return QStringLiteral("The node %1 accepted none of the proposed kinds of object.").arg(node.describe());
    return QStringLiteral("Cannot connect to the node %1: %2").arg(node.describe(), text(condition));
}

QString text(const OFString& value)
{
    return QString::fromUtf8(value.c_str(), static_cast<int>(value.length())).trimmed();
}

QString text(const OFCondition& condition)
{
    return QString::fromUtf8(condition.text());
}

}
