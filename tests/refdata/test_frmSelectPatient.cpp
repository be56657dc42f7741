/*
 * Tests the patient picker over two sources: the local pacs register, and the hospital's master
 * patients split into inpatients and outpatients. pick maps its short flag to the picker's choice
 * of source, runs the step inside the shown dialog, and returns the picked patient or nothing.
 * SetUp seeds both sources so that searches by last-name prefix, the inpatient/outpatient choice
 * and a master row without a registration number each have rows to find.
 */
#include "refdata/frmSelectPatient.h"
#include "support/Dates.h"
#include "support/SignedInFixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

namespace {

class SelectPatientTest : public SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Two local patients; the picker shows SMITH before SMYTHE.
        dbrows::insertPatient(db(), {"10", "SMITH", "ANN", "B", QDate(1970, 1, 2), "F"});
        dbrows::insertPatient(db(), {"11", "SMYTHE", "BEN", "", QDate(1980, 3, 4), "M"});
        // Master patients with hospital number, registration number and the person's data. H2 has
        // no registration number.
        dbrows::insertMasterPatient(db(), {"H1", "R1", "SMITH", "ANN", "B", QDate(1970, 1, 2), "F"});
        dbrows::insertMasterPatient(db(), {"H2", "", "NOREG", "CY", "", QDate(1990, 1, 1), "M"});
        dbrows::insertMasterPatient(db(), {"H3", "R3", "SMITHERS", "DAN", "", QDate(1950, 3, 4), "M"});
        // H1 and H2 are inpatients and H3 an outpatient, which decides which search finds each.
        ASSERT_TRUE(db().exec("INSERT INTO patient_data.tbPatient (HospNum) VALUES ('H1'), ('H2')").ok());
        ASSERT_TRUE(db().exec("INSERT INTO patient_data.tbOutPatient (HospNum) VALUES ('H3')").ok());
    }

    // Shows the picker for the source and lets the step act on it as a person would.
    std::optional<PickedPatient> pick(short usePacsPatients, std::function<void(frmSelectPatient&)> step)
    {
        answers["frmSelectPatient"] = [step](QDialog& d) {
            auto& p = static_cast<frmSelectPatient&>(d);
            p.show();
            step(p);
            return p.result();
        };
        return app().windows.pick<PickedPatient>("frmSelectPatient", {usePacsPatients == 1});
    }
};

TEST_P(SelectPatientTest, TheLocalRegisterIsSearchedByTypedLastNameAndARowSelected)
{
    bool typeFrameShown = true;
    QStringList headings;
    QString patType, title;
    const std::optional<PickedPatient> p = pick(1, [&](frmSelectPatient& p) {
        // The inpatient/outpatient choice is hidden for the local register.
        typeFrameShown = p.fraPatType->isVisible();
        title = p.windowTitle();
        for (int c = 0; c < p.fgridUser->columnCount(); ++c)
            headings << p.fgridUser->horizontalHeaderItem(c)->text();
        p.txtSearch->setFocus();
        // "smy" begins only SMYTHE, so the Select that follows picks it.
        QTest::keyClicks(p.txtSearch, "smy");
        QTest::keyClick(p.txtSearch, Qt::Key_Return);
        p.btnSelect->click();
        patType = p.PatType();
    });
    EXPECT_FALSE(typeFrameShown);
    EXPECT_EQ(
        headings, (QStringList {"HospNum", "RegNum", "Last Name", "First Name", "Middle Name", "Birth Date", "Sex"}));
    EXPECT_TRUE(p.has_value());
    // For a local patient, the hospital number and patient ID are both its register ID.
    EXPECT_EQ(p->hospNum, "11");
    EXPECT_EQ(p->patientId, "11");
    EXPECT_EQ(p->lastName, "SMYTHE");
    EXPECT_EQ(p->firstName, "BEN");
    EXPECT_EQ(p->middleName, "");
    EXPECT_EQ(p->birthDate, shownDate(1980, 3, 4));
    EXPECT_EQ(p->sex, "M");
    // A local pick reports type "I".
    EXPECT_EQ(patType, "I");
    EXPECT_EQ(title, " Patients ");
}

TEST_P(SelectPatientTest, EnterOrADoubleClickInTheGridSelectsTheCurrentRow)
{
    const std::optional<PickedPatient> p = pick(1, [](frmSelectPatient& p) {
        p.btnSearch->click();
        // Row 1 of the full local list is SMYTHE.
        p.fgridUser->setCurrentCell(1, 2);
        QTest::keyClick(p.fgridUser, Qt::Key_Return);
    });
    EXPECT_TRUE(p.has_value());
    EXPECT_EQ(p->lastName, "SMYTHE");
}

TEST_P(SelectPatientTest, HospitalOutPatientsAreSearchedWhenChosen)
{
    bool typeFrameShown = false;
    QString patType;
    const std::optional<PickedPatient> p = pick(0, [&](frmSelectPatient& p) {
        typeFrameShown = p.fraPatType->isVisible();
        // Outpatients are searched in tbOutPatient, so H3 is the only row. Its registration number
        // R3 becomes the patient ID and its type is "O".
        p.optOut->setChecked(true);
        p.btnSearch->click();
        p.btnSelect->click();
        patType = p.PatType();
    });
    EXPECT_TRUE(typeFrameShown);
    EXPECT_TRUE(p.has_value());
    EXPECT_EQ(p->hospNum, "H3");
    EXPECT_EQ(p->patientId, "R3");
    EXPECT_EQ(patType, "O");
}

TEST_P(SelectPatientTest, ARowWithoutRegistrationNumberCannotBeSelected)
{
    bool stillOpen = false;
    const std::optional<PickedPatient> p = pick(0, [&](frmSelectPatient& p) {
        p.txtSearch->setText("NOREG");
        p.btnSearch->click();
        // NOREG's empty registration number makes Select refuse it; the dialog stays open and must
        // be closed by hand.
        p.btnSelect->click();
        stillOpen = p.isVisible();
        p.btnClose->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(p.has_value());
}

TEST_P(SelectPatientTest, ASearchWithoutRowsLeavesOneEmptyDisabledRow)
{
    int rows = -1;
    bool enabled = true;
    const std::optional<PickedPatient> p = pick(1, [&](frmSelectPatient& p) {
        p.txtSearch->setText("ZZZ");
        p.btnSearch->click();
        // No match still leaves one row, empty and disabled, and Select on it picks nothing.
        rows = p.fgridUser->rowCount();
        enabled = p.fgridUser->isEnabled();
        p.btnSelect->click();
        p.btnClose->click();
    });
    EXPECT_EQ(rows, 1);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(p.has_value());
}

TEST_P(SelectPatientTest, ClosingByTheWindowIsACancelNeverAnEarlierChoice)
{
    const std::optional<PickedPatient> first = pick(1, [](frmSelectPatient& p) {
        p.btnSearch->click();
        // A real pick first, so the close in the second showing must not return it.
        p.btnSelect->click();
    });
    ASSERT_TRUE(first.has_value());
    const std::optional<PickedPatient> second = pick(1, [](frmSelectPatient& p) { p.close(); });
    EXPECT_FALSE(second.has_value());
}

TEST_P(SelectPatientTest, AddPatientOpensTheNewPatientDialogWithoutSearchingAgain)
{
    // A bare dialog is registered under the add window's name, so Add patient shows only an empty
    // dialog with no input.
    app().windows.add("frmPatient_Add", [](AppContext&) {
        auto* d = new QDialog;
        d->setObjectName("frmPatient_Add");
        return d;
    });
    int rows = -1;
    pick(1, [&](frmSelectPatient& p) {
        p.cmdNewPat->click();
        rows = p.fgridUser->rowCount();
        p.btnClose->click();
    });
    EXPECT_EQ(modalShown, (QStringList {"frmSelectPatient", "frmPatient_Add"}));
    // The grid still has no rows once the add dialog is gone, so no search ran.
    EXPECT_EQ(rows, 0);
}

TV_DB_TEST_SUITE(SelectPatientTest);

}
