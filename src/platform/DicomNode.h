#pragma once

#include <QString>

namespace platform {

// A DICOM peer as the options dialog holds it: every value is the typed text, checked before any association.
struct DicomNode {
    QString host;
    QString port;
    QString callingAe;
    QString calledAe;

    // Why the node cannot be used ("" when it can): empty host, a port that is not a number from 1 to 65535,
    // an AE title that is empty, longer than 16 characters or holds a backslash or a control character.
    QString check() const;
    quint16 portNumber() const { return static_cast<quint16>(port.trimmed().toUInt()); }
    // "host:port (called AE)" for error texts.
    QString describe() const;
};

// Seconds; every association waits at most this long for each step, so a dead node ends with an error text.
struct DicomTimeouts {
    int connect = 10;      // TCP connect
    int association = 30;  // association request and release
    int dimse = 30;        // each answer to a request
};

// Asks the node for a C-ECHO; "" when it answered with success, else why not.
QString verifyNode(const DicomNode& node, const DicomTimeouts& timeouts = {});

}
