/*
 * Tests frmMain, the study-list window, against a database seeded in SetUp with a signed-in user,
 * one exam and two patients. On load the window lists the studies of the current date. The filters
 * run only on Return in the last-name box or a click on btnFilter. A row is opened with Return, a
 * double click or sbtnView, each emitting openStudyRequested. Query failures go to the prompter,
 * and the status bar warns when more rows match than kStudyListLimit.
 */
#include "core/frmMain.h"
#include "core/ops/StudyListQuery.h"
#include "support/AppFixture.h"
#include "support/Dates.h"
#include "support/DbFixture.h"
#include "support/SignIn.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace {

class MainWindow : public DbFixture {
protected:
    AppFixture f;

    // The base setup runs first so the database exists before signing in and inserting rows.
    void SetUp() override
    {
        DbFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(signIn(*f.app, config(), "E1", "Doe, Jane"));
        dbrows::insertExam(db(), "X1", "Abdomen", "US");
        dbrows::insertPatient(db(), {"P1", "O'Brien", "Kate", "L", QDate(1970, 2, 3)});
        dbrows::insertPatient(db(), {"P2", "Adams", "Bob", "", QDate(1980, 1, 1), "M"});
    }

    // The window comes from the application's window registry.
    frmMain& open() { return *f.app->windows.get<frmMain>(); }

    // Missing cells give an empty string, so an empty list with its one placeholder row reads as
    // {""}.
    QStringList column(frmMain& w, int c)
    {
        QStringList out;
        for (int r = 0; r < w.fgridPacs->rowCount(); ++r)
            out << (w.fgridPacs->item(r, c) ? w.fgridPacs->item(r, c)->text() : QString());
        return out;
    }
};

}

TEST_P(MainWindow, LoadingShowsTheUserTheSourceAndTodaysStudiesOfTheStation)
{
    // 1002 has revenue CR and 1003 is dated yesterday, so only 1001 is expected in the list.
    dbrows::insertTransaction(db(), {"1001", "P1", "", "US", "X1"});
    dbrows::insertTransaction(db(), {"1002", "P2", "", "CR", "X1"});
    dbrows::insertTransaction(db(), {"1003", "P2", "", "US", "X1", QDate::currentDate().addDays(-1)});

    frmMain& w = open();
    EXPECT_EQ(w.windowTitle(), "TEVRAN TALVINOREX");
    EXPECT_EQ(w.statBarPanel1->text(), "Login: Doe, Jane (E1)");
    EXPECT_EQ(w.lblSource->text(), "(select source first)");
    EXPECT_TRUE(w.optSpecified->isChecked());
    EXPECT_EQ(w.dtPicker->date(), QDate::currentDate());
    EXPECT_FALSE(w.chkPendingResults->isChecked());
    EXPECT_FALSE(w.sbtnPatient->isHidden());
    EXPECT_EQ(w.fgridPacs->columnCount(), 13);
    // Every heading shows whole, the narrow "Modality" too.
    for (int c = 0; c < w.fgridPacs->columnCount(); ++c)
        EXPECT_GE(w.fgridPacs->columnWidth(c), w.fgridPacs->horizontalHeader()->sectionSizeHint(c))
            << w.fgridPacs->horizontalHeaderItem(c)->text().toStdString();
    EXPECT_EQ(w.fgridPacs->horizontalHeaderItem(1)->text(), "Trans. No.");

    EXPECT_EQ(column(w, 1), QStringList {"1001"});
    EXPECT_EQ(column(w, 5), QStringList {"O'Brien"});
    // Column 8 shows the patient's birth date in the shown date form.
    EXPECT_EQ(column(w, 8), QStringList {shownDate(1970, 2, 3)});
    EXPECT_EQ(column(w, 10), QStringList {"Abdomen"});
    EXPECT_TRUE(w.fgridPacs->isEnabled());
    EXPECT_TRUE(w.sbtnView->isEnabled());
}

TEST_P(MainWindow, TheStoredSourceAndTheHospitalPatientSourceShow)
{
    f.settings.save("RADOVURURI", "ACQUIRE", "Source", "Test Pattern");
    // Turning on hospital patients hides sbtnPatient.
    f.app->g.gUseHospPat = 1;
    frmMain& w = open();
    EXPECT_EQ(w.lblSource->text(), "Test Pattern");
    EXPECT_TRUE(w.sbtnPatient->isHidden());
}

TEST_P(MainWindow, AnEmptyResultLeavesOneDisabledRowAndNothingToOpen)
{
    frmMain& w = open();
    QSignalSpy opened(&w, &frmMain::openStudyRequested);
    // An empty result still shows one row, but the grid is disabled, so neither Return nor a
    // double click opens anything.
    EXPECT_EQ(w.fgridPacs->rowCount(), 1);
    EXPECT_FALSE(w.fgridPacs->isEnabled());
    EXPECT_FALSE(w.sbtnView->isEnabled());
    QTest::keyClick(w.fgridPacs, Qt::Key_Return);
    emit w.fgridPacs->cellDoubleClicked(0, 0);
    EXPECT_EQ(opened.count(), 0);
}

TEST_P(MainWindow, FiltersRunOnlyOnSearchAndOpenTheChosenRow)
{
    dbrows::insertTransaction(db(), {"1001", "P1", "", "US", "X1", QDate(2020, 5, 1)});
    dbrows::insertTransaction(db(), {"2002", "P2", "", "US", "X1", QDate(2020, 5, 1), "", QString("Normal.")});
    frmMain& w = open();
    QSignalSpy opened(&w, &frmMain::openStudyRequested);
    QSignalSpy started(&w, &frmMain::newStudyRequested);

    w.optAll->setChecked(true);
    EXPECT_FALSE(w.optSpecified->isChecked());
    // Typing alone runs no query, so the grid still holds the single empty row from loading.
    QTest::keyClicks(w.txtLastname, "O'B");
    EXPECT_EQ(column(w, 1), QStringList {""});
    QTest::keyClick(w.txtLastname, Qt::Key_Return);
    EXPECT_EQ(column(w, 1), QStringList {"1001"});

    // The box text is trimmed and here matches the accession number 2002, not 1001.
    w.txtLastname->setText("  20 ");
    w.btnFilter->click();
    EXPECT_EQ(column(w, 1), QStringList {"2002"});

    w.txtLastname->clear();
    // 2002 has an interpretation, so only 1001 is still pending.
    w.chkPendingResults->setChecked(true);
    w.btnFilter->click();
    EXPECT_EQ(column(w, 1), QStringList {"1001"});
    QTest::keyClick(w.fgridPacs, Qt::Key_Return);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), "1001");

    w.chkPendingResults->setChecked(false);
    w.optSpecified->setChecked(true);
    w.dtPicker->setDate(QDate(2020, 5, 1));
    w.btnFilter->click();
    // Both rows are dated that day, and 2002 is listed first.
    EXPECT_EQ(column(w, 1), (QStringList {"2002", "1001"}));
    // Row 1 is 1001, so sbtnView must open that study.
    w.fgridPacs->setCurrentCell(1, 0);
    w.sbtnView->click();
    EXPECT_EQ(opened.last()[0].toString(), "1001");

    w.cmdAcquire->click();
    EXPECT_EQ(started.count(), 1);
}

TEST_P(MainWindow, AMousePressOnTheDatePickerSelectsTheExamDate)
{
    frmMain& w = open();
    w.optAll->setChecked(true);
    QTest::mouseClick(w.dtPicker, Qt::LeftButton);
    EXPECT_TRUE(w.optSpecified->isChecked());
    EXPECT_FALSE(w.optAll->isChecked());
}

TEST_P(MainWindow, AFailingQueryShowsItsDescriptionAndLeavesTheGridCleared)
{
    dbrows::insertTransaction(db(), {"1001", "P1", "", "US", "X1"});
    frmMain& w = open();
    ASSERT_TRUE(w.sbtnView->isEnabled());
    // Dropping the exam table makes the next query fail. One prompt with no icon or title follows,
    // the grid is left with no rows, and sbtnView stays enabled.
    ASSERT_TRUE(db().exec("DROP TABLE pacs.tblExam").ok());
    w.btnFilter->click();
    ASSERT_EQ(f.prompter.calls.size(), 1);
    EXPECT_EQ(f.prompter.calls[0].icon, platform::Prompter::Icon::None);
    EXPECT_EQ(f.prompter.calls[0].title, std::nullopt);
    EXPECT_FALSE(f.prompter.calls[0].text.isEmpty());
    EXPECT_EQ(w.fgridPacs->rowCount(), 0);
    EXPECT_TRUE(w.sbtnView->isEnabled());
}

TEST_P(MainWindow, EscInTheLastNameBoxClosesTheWindowAndSavesItsPlacement)
{
    frmMain& w = open();
    w.show();
    // Esc closes the window and stores its width under the window-size key.
    QTest::keyClick(w.txtLastname, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(f.settings.get("PACS", "WindowSize", "TEVRAN TALVINOREX Width").isEmpty());
    EXPECT_TRUE(f.prompter.calls.isEmpty());
}

TV_DB_TEST_SUITE(MainWindow);

TEST_P(MainWindow, TheStatusBarSaysWhenMoreStudiesMatchThanTheListShows)
{
    QStringList tuples;
    QVariantList values;
    // The loop runs up to and including kStudyListLimit, inserting one row more than the list can
    // show, all in a single multi-row INSERT.
    for (int i = 0; i <= kStudyListLimit; ++i) {
        tuples << "(?, 'P1', 'US', ?)";
        values << QString::number(5000 + i) << QDate::currentDate();
    }
    ASSERT_TRUE(db().exec("INSERT INTO pacs.tblTransaction (trans_no, patient_id, RevenueID, date_trans) VALUES "
                            + tuples.join(", "),
                        values)
                    .ok());

    frmMain& w = open();
    EXPECT_EQ(w.fgridPacs->rowCount(), kStudyListLimit);
    // The message spells out 500, so this test expects kStudyListLimit to be 500.
    EXPECT_EQ(
        w.statBarPanel2->text(), "The newest 500 studies are listed; more match. Narrow the search to see older ones.");

    // "5500" is the last row inserted (i = 500), and a result within the limit clears the notice.
    w.txtLastname->setText("5500");
    w.btnFilter->click();
    EXPECT_EQ(column(w, 1), QStringList {"5500"});
    EXPECT_EQ(w.statBarPanel2->text(), "");
}
