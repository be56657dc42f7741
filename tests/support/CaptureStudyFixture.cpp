/*
 * Prepares a signed-in station for capture tests: it seeds technologist 1001 and exam US1,
 * switches to capture folders of the test's own and sets the institution name. SetUp depends on
 * the signed-in setup succeeding first. The editor and image-list accessors fetch the registry's
 * editor on each call. newStudy fills that editor the way a technologist would before capturing.
 */
#include "support/CaptureStudyFixture.h"

#include "core/frmTransaction.h"
#include "images/ctlImageList.h"
#include "support/Dates.h"
#include "support/DbFixture.h"

#include <QLineEdit>

void CaptureStudyFixture::SetUp()
{
    SignedInFixture::SetUp();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(db().exec("INSERT INTO pacs.tblTechnologist (technologist_id, name_last, name_first, name_middle) "
                          "VALUES ('1001', 'TECH', 'ONE', 'A')")
                    .ok());
    dbrows::insertExam(db(), "US1", "ABDOMEN", "US");
    // The folder returned here is kept so tests can find the captured files.
    tempFolder = useCaptureFolders();
    app().g.gCompanyName = "GENERAL HOSPITAL";
}

frmTransaction& CaptureStudyFixture::editor()
{
    return *app().windows.get<frmTransaction>();
}

ctlImageList& CaptureStudyFixture::imageList()
{
    // qobject_cast gives null if the editor's ctlImageList1 is not a ctlImageList, and the result
    // is dereferenced unchecked.
    return *qobject_cast<ctlImageList*>(editor().ctlImageList1.data());
}

frmTransaction& CaptureStudyFixture::newStudy(const QStringList& patientName)
{
    // NewTransaction runs before the reference is taken and the fields are filled, so the values
    // set here are not cleared by it.
    editor().NewTransaction();
    frmTransaction& ed = editor();
    ed.txtHospNum->setText("77");
    // value() gives an empty string for a missing part, so a two-part name leaves the middle name
    // blank.
    ed.txtLName->setText(patientName.value(0));
    ed.txtFName->setText(patientName.value(1));
    ed.txtMName->setText(patientName.value(2));
    ed.txtBDate->setText(shownDate(1980, 5, 1));
    ed.txtGender->setText("F");
    ed.txtTransNo->setText("88");
    ed.txtExamId->setText("US1");
    ed.txtExamName->setText("ABDOMEN");
    return ed;
}
