#pragma once

#include "platform/DicomNode.h"

#include <QString>

// The DICOM settings as plain texts, taken from the boxes of the options dialog at the moment of use. Ports stay
// text: a box may hold anything the user typed, and each sender checks it before it opens an association.
struct DicomOptions {
    QString storageNode;
    QString storagePort;
    QString storageAE;
    QString callingAE;

    QString worklistNode;
    QString worklistPort;
    QString worklistAE;
    QString branchCode;

    QString printNode;
    QString printPort;
    QString printAE;
    QString printCallingAE;
    QString printFormat;
    QString printOrientation;
    QString filmSize;
    QString magnification;
};

// Host of the stored storage and worklist nodes when nothing is stored, and the designed node of the printer and
// of the query node: this computer, so a fresh station never sends patient data to some other host.
inline const QString kDefaultDicomNode = QStringLiteral("127.0.0.1");
inline const QString kLocalHostName = QStringLiteral("localhost");

// The storage node every send goes to, and the printer, as the boxes hold them.
inline platform::DicomNode storageNode(const DicomOptions& options)
{
    return {options.storageNode, options.storagePort, options.callingAE, options.storageAE};
}
inline platform::DicomNode printNode(const DicomOptions& options)
{
    return {options.printNode, options.printPort, options.printCallingAE, options.printAE};
}
