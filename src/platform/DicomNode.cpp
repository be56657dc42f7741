/*
 * Validates the typed fields of a DICOM peer and tests it with a C-ECHO. verifyNode first runs
 * check, which rejects an empty host, a port outside 1 to 65535 and unusable calling or called AE
 * titles. It then sets up a DcmSCU, proposes the Verification SOP class uncompressed, associates,
 * sends the echo and aborts or releases the association. Every failure comes back as a text for
 * the user, and an empty string means success.
 */
#include "platform/DicomNode.h"

#include "platform/DicomAssociation.h"

#include <dcmtk/dcmdata/dcuid.h>

namespace platform {

namespace {

// Returns the first reason the title cannot be used, or an empty string. The role ("calling" or
// "called") goes into the message. Length is counted before trimming, so surrounding spaces count
// toward the 16.
QString checkAeTitle(const QString& title, const QString& role)
{
    if (title.trimmed().isEmpty())
        return QStringLiteral("The %1 AE title is empty.").arg(role);
    if (title.size() > 16)
        return QStringLiteral("The %1 AE title \"%2\" is longer than 16 characters.").arg(role, title);
    // Only printable ASCII from 0x20 to 0x7E passes, and backslash is excluded because DICOM uses
    // it to separate values.
    for (const QChar c : title)
        if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() > 0x7e)
            return QStringLiteral("The %1 AE title \"%2\" holds a character that AE titles cannot hold.")
                .arg(role, title);
    return {};
}

}

QString DicomNode::check() const
{
    if (host.trimmed().isEmpty())
        return QStringLiteral("The node name or address is empty.");
    bool ok = false;
    // toUInt fails on empty or non-numeric text. "0" parses but is then refused by the range test.
    const uint number = port.trimmed().toUInt(&ok);
    if (!ok || number < 1 || number > 65535)
        return QStringLiteral("The port \"%1\" is not a number from 1 to 65535.").arg(port);
    // The calling title is checked first, so its error is the one reported when both titles are
    // bad.
    if (QString error = checkAeTitle(callingAe, QStringLiteral("calling")); !error.isEmpty())
        return error;
    return checkAeTitle(calledAe, QStringLiteral("called"));
}

QString DicomNode::describe() const
{
    return QStringLiteral("%1:%2 (%3)").arg(host.trimmed(), port.trimmed(), calledAe);
}

QString verifyNode(const DicomNode& node, const DicomTimeouts& timeouts)
{
    if (QString error = node.check(); !error.isEmpty())
        return error;
    DcmSCU scu;
    dicom::configure(scu, node, timeouts);
    dicom::proposeUncompressed(scu, UID_VerificationSOPClass);
    if (QString error = dicom::associate(scu, node); !error.isEmpty())
        return error;
    // On failure the association is aborted rather than released, so no release handshake is
    // attempted with a node that did not answer.
    const OFCondition result = scu.sendECHORequest(0);
    if (result.bad()) {
        scu.abortAssociation();
        return QStringLiteral("The node %1 did not answer the verification: %2")
            .arg(node.describe(), dicom::text(result));
    }
    scu.releaseAssociation();
    return {};
}

}
