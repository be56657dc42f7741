#pragma once

#include <QString>

// The program-wide station values that start-up sets and the windows read.
struct Globals {
    QString gUserName;
    QString gDicomDb;
    QString gPacsDb;
    QString gDefaultRadId;
    QString gDefaultRadName;
    QString gServerName;
    QString gServerFolder;
    QString gOverrideImgPath;
    QString gAcquireModality = QStringLiteral("US");
    QString gTempFolder;
    QString gCompanyName;
    short gUsePacsDBExamCodes = 1;
    short gUseHospPat = 0;
};
