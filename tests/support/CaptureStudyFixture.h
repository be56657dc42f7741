#pragma once

#include "support/SignedInFixture.h"

#include <QStringList>

class ctlImageList;
class frmTransaction;

// A signed-in station ready to capture: technologist 1001, the exam US1, capture folders of the test's own and an
// institution name. The test chooses its capture source, then shows the main window (which reads the source).
class CaptureStudyFixture : public SignedInFixture {
protected:
    void SetUp() override;

    frmTransaction& editor();
    ctlImageList& imageList();
    // A fresh editor holding a new study of patient 77 with accession number 88 and exam US1, as a technologist
    // fills it in before capturing; no button is pressed yet.
    frmTransaction& newStudy(const QStringList& patientName = {"DOE", "JANE", "Q"});

    QString tempFolder;
};
