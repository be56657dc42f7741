/*
 * Tests the modality worklist query dialog against a worklist server process started for each test
 * over dump files written to a temporary folder. Two further tests, run without a database, cover
 * unreachable nodes and unusable input. add writes one item file per call, and startNode launches
 * the node over those files and points OptionsBox's remote node, port and AE at it, so items must
 * be added before startNode. search and choose drive the name box, the query button, the grid and
 * the select button. The handover tests script the dialog as the modal answer to the editor's
 * Worklist button, then check the editor's fields and the patient, exam and doctor rows the accept
 * inserted.
 */
#include "refdata/frmWorklistQuery.h"

#include "core/OptionsBox.h"
#include "core/frmReport.h"
#include "core/frmTransaction.h"
#include "core/ops/StudyListQuery.h"
#include "support/Dates.h"
#include "support/DicomPeers.h"
#include "support/PdfText.h"
#include "support/SignedInFixture.h"

#include <QApplication>
#include <QDate>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// The same called AE is passed to writeWorklistItem with each item and set as the remote AE in the
// options, so the query is addressed to the items written.
const QString kCalledAe = QStringLiteral("WORKLIST");

// The defaults (modality US, today's date) match the dialog's default search once gAcquireModality
// is "US", so an item needs only accession, patient ID and name to be listed.
struct Scheduled {
    QString accession;
    QString patientId;
    QString name;
    QString doctor = QStringLiteral("512^HOUSE^GREGORY^M");
    QString modality = QStringLiteral("US");
    QString procCode = QStringLiteral("US01");
    QDate date = QDate::currentDate();
};

// A worklist item as a department's worklist server keeps it: modality and date only in the scheduled step.
QString dumpOf(const Scheduled& s)
{
    // Birthdate 19800314 and sex F are fixed for every item, which is why tests expect
    // shownDate(1980, 3, 14) and "F"; the scheduled date is written as yyyyMMdd, e.g. 25 Dec 2005
    // as 20051225.
    return QStringLiteral(R"((0008,0050) SH [%1]
(0008,0080) LO [MAIN]
(0008,0090) PN [%2]
(0010,0010) PN [%3]
(0010,0020) LO [%4]
(0010,0030) DA [19800314]
(0010,0040) CS [F]
(0020,000d) UI [1.2.826.0.1.3680043.2.1143.77]
(0032,1060) LO [ABDOMEN ULTRASOUND]
(0040,1001) SH [%5]
(0040,0100) SQ
(fffe,e000) -
(0008,0060) CS [%6]
(0040,0001) AE [STATION]
(0040,0002) DA [%7]
(0040,0003) TM [0900]
(0040,0006) PN [TECH^TERRY]
(0040,0007) LO [Scan]
(0040,0009) SH [SPS1]
(fffe,e00d) -
(fffe,e0dd) -
)")
        .arg(s.accession, s.doctor, s.name, s.patientId, s.procCode, s.modality, s.date.toString("yyyyMMdd"));
}

class WorklistQueryTest : public SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The items and the node both live in this folder, so setup stops if it could not be made.
        ASSERT_TRUE(folder.isValid());
        // The editor's exam and doctor lookups find the rows the accept inserts.
        app().g.gAcquireModality = "US";
    }

    void add(const Scheduled& s)
    {
        // The counter gives item1, item2, …, so each add writes a new file instead of replacing
        // the last one; an empty return means the write succeeded.
        ASSERT_EQ(peers::writeWorklistItem(folder.path(), kCalledAe, QString("item%1").arg(++items), dumpOf(s)), "");
    }

    // Starts the worklist node over the items added so far and points the options at it.
    void startNode()
    {
        QString error;
        // The node is kept in a member so that it keeps running until the fixture is destroyed.
        node = peers::startWlmscpfs(folder.path(), &error);
        ASSERT_TRUE(node) << error.toStdString();
        pointOptionsAt(QString::number(node->port()));
    }
    void pointOptionsAt(const QString& port)
    {
        auto* options = app().windows.get<OptionsBox>();
        options->wRemoteNode->setText("127.0.0.1");
        options->wRemotePort->setText(port);
        options->wRemoteAE->setText(kCalledAe);
    }

    frmWorklistQuery* window() { return app().windows.get<frmWorklistQuery>(); }

    // The editor's "&Worklist Patient", answered by searching for the name and accepting that accession number.
    void startFromTheWorklist(frmTransaction& editor, const QString& name, const QString& accession)
    {
        // The lambda runs while the editor shows the dialog modally; returning the dialog's result
        // lets the editor see whether the accept closed it.
        answers["frmWorklistQuery"] = [this, name, accession](QDialog&) {
            search(name);
            choose(accession);
            window()->cmdYes->click();
            return window()->result();
        };
        editor.cmdWorklist->click();
    }

    QStringList column(int c)
    {
        QStringList texts;
        // Every cell of the column must exist, because item() is dereferenced without a null
        // check.
        for (int r = 0; r < window()->Grid1->rowCount(); ++r)
            texts << window()->Grid1->item(r, c)->text();
        return texts;
    }
    // Gives -1 when the accession is not listed, which choose turns into a failed assertion.
    int rowOf(const QString& accession) { return column(0).indexOf(accession); }
    QSet<QString> listed()
    {
        // Returns the accessions as a set, so checks ignore the order in which the node answers.
        const QStringList accessions = column(0);
        return {accessions.begin(), accessions.end()};
    }

    // An empty name matches every item that passes the date and modality filters, as the prefix
    // test shows.
    void search(const QString& name = {})
    {
        window()->PatientName->setText(name);
        window()->RunMWL->click();
    }
    void choose(const QString& accession)
    {
        const int row = rowOf(accession);
        ASSERT_GE(row, 0) << accession.toStdString();
        window()->Grid1->setCurrentCell(row, 0);
        window()->cmdSelect->click();
    }
    // The table name is joined into the SQL, so only the tests' own fixed names are passed here.
    int count(const QString& table) { return db().query("SELECT COUNT(*) AS n FROM " + table).value(0, "n").toInt(); }

    QTemporaryDir folder;
    int items = 0;
    std::unique_ptr<peers::PeerProcess> node;
};

TEST_P(WorklistQueryTest, OpensWithTheDefaultsAndAnEmptyGrid)
{
    // The modality and branch code set here must show up as the dialog's defaults, and the date
    // must default to today.
    app().g.gAcquireModality = "XA";
    app().windows.get<OptionsBox>()->txtBranchCode->setText("NORTH");
    frmWorklistQuery* w = window();
    EXPECT_EQ(w->windowTitle(), "Worklist Query");
    EXPECT_EQ(w->PatientName->text(), "");
    EXPECT_EQ(w->PatientID->text(), "");
    EXPECT_EQ(w->StudyDate->text(), datetext::text(QDate::currentDate()));
    EXPECT_EQ(w->Modality->text(), "XA");
    EXPECT_EQ(w->txtAccessionNumber->text(), "");
    EXPECT_EQ(w->txtBranchCode->text(), "NORTH");
    EXPECT_EQ(w->Grid1->rowCount(), 0);
    EXPECT_TRUE(w->fraVerify->isHidden());

    const QStringList headings = {"Accession#", "Patient ID", "Patient Name", "Gender", "Birthdate", "Doctor Name",
        "Modality", "Proc Code", "Proc Desc", "Date", "Remarks", ""};
    ASSERT_EQ(w->Grid1->columnCount(), 12);
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(w->Grid1->horizontalHeaderItem(c)->text(), headings[c]) << c;
    // The width is expected to be 5500 / 15 in integer division, i.e. 366 pixels.
    EXPECT_EQ(w->Grid1->columnWidth(2), 5500 / 15);
    EXPECT_TRUE(w->Grid1->isColumnHidden(11));
}

TEST_P(WorklistQueryTest, ListsEachAnswerInTheGridsColumns)
{
    add({"A1", "P1", "DOE^JANE^Q"});
    startNode();
    // The one answer must fill the first ten columns from the item; Remarks and the hidden last
    // column stay empty, and no busy cursor may be left behind.
    search();
    ASSERT_EQ(window()->Grid1->rowCount(), 1);
    QStringList row;
    for (int c = 0; c < 12; ++c)
        row << window()->Grid1->item(0, c)->text();
    const QString today = datetext::text(QDate::currentDate());
    EXPECT_EQ(row,
        QStringList({"A1", "P1", "DOE^JANE^Q", "F", shownDate(1980, 3, 14), "512^HOUSE^GREGORY^M", "US", "US01",
            "ABDOMEN ULTRASOUND", today, "", ""}));
    EXPECT_EQ(window()->Text1->text(), "");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_P(WorklistQueryTest, TheNameBoxIsAPrefixAndTheModalityAndDateMatchTheScheduledStep)
{
    // Of the five items only A1 and A2 are today's US items whose names begin with SMITH; A3
    // (JONES) fails the name, A4 the modality (CT), A5 the date (tomorrow).
    add({"A1", "P1", "SMITH^JOHN"});
    add({"A2", "P2", "SMITHERS^ANN"});
    add({"A3", "P3", "JONES^BOB"});
    Scheduled ct {"A4", "P4", "SMITHSON^EVE"};
    ct.modality = "CT";
    add(ct);
    Scheduled tomorrow {"A5", "P5", "SMITHY^AL"};
    tomorrow.date = QDate::currentDate().addDays(1);
    add(tomorrow);
    startNode();

    search();
    EXPECT_EQ(listed(), QSet<QString>({"A1", "A2", "A3"}));
    search("SMITH");
    EXPECT_EQ(listed(), QSet<QString>({"A1", "A2"}));
    window()->StudyDate->clear();
    window()->Modality->clear();
    search("SMITH");
    // With date and modality cleared, the name filter alone matches SMITH, SMITHERS, SMITHSON and
    // SMITHY, i.e. four rows.
    EXPECT_EQ(column(0).size(), 4);
}

TEST_P(WorklistQueryTest, ASearchWithoutAnswersSaysSo)
{
    add({"A1", "P1", "DOE^JANE"});
    startNode();
    // An empty search is reported in Text1, not by a message box, and the next search that finds
    // rows clears that text.
    search("NOBODY");
    EXPECT_EQ(window()->Grid1->rowCount(), 0);
    EXPECT_EQ(window()->Text1->text(), "No results found");
    EXPECT_TRUE(prompter().messages().isEmpty());
    search();
    EXPECT_EQ(window()->Text1->text(), "");
}

TEST_P(WorklistQueryTest, ADeadNodeEndsWithAMessage)
{
    // Nothing listens on this port, so the query must fail with one plain message and leave the
    // query button enabled.
    pointOptionsAt(QString::number(peers::freeLoopbackPort()));
    search();
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].startsWith("Cannot connect to the node 127.0.0.1:"))
        << prompter().messages()[0].toStdString();
    EXPECT_EQ(prompter().calls[0].icon, platform::Prompter::Icon::None);
    EXPECT_FALSE(prompter().calls[0].title.has_value());
    EXPECT_EQ(window()->Grid1->rowCount(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window()->RunMWL->isEnabled());
}

TEST_P(WorklistQueryTest, SelectWithoutACurrentRowDoesNothing)
{
    // With no current row, Select must not open the verify frame.
    window()->cmdSelect->click();
    EXPECT_TRUE(window()->fraVerify->isHidden());
}

TEST_P(WorklistQueryTest, NamesOfOneTwoAndThreePartsFillTheVerifyFrame)
{
    add({"A1", "P1", "CHER"});
    add({"A2", "P2", "DOE^JANE"});
    add({"A3", "P3", "DOE^JOHN^Q"});
    startNode();
    search();
    struct Case {
        QString accession, last, first, middle;
    } cases[] = {{"A1", "CHER", "", ""}, {"A2", "DOE", "JANE", ""}, {"A3", "DOE", "JOHN", "Q"}};
    for (const auto& c : cases) {
        choose(c.accession);
        EXPECT_FALSE(window()->fraVerify->isHidden());
        // Each patient ID is "P" plus the digits of its accession (A2 belongs to P2), so the frame
        // is shown to hold the chosen row's patient.
        EXPECT_EQ(window()->txtVPatID->text(), "P" + c.accession.mid(1));
        EXPECT_EQ(window()->txtVPatLastName->text(), c.last);
        EXPECT_EQ(window()->txtVPatFirstName->text(), c.first);
        EXPECT_EQ(window()->txtVPatMiddleName->text(), c.middle);
        EXPECT_EQ(window()->txtVPatSex->text(), "F");
        EXPECT_EQ(window()->txtPatVBirthdate->text(), shownDate(1980, 3, 14));
    }
    window()->cmdNo->click();
    EXPECT_TRUE(window()->fraVerify->isHidden());
}

TEST_P(WorklistQueryTest, YesStartsTheStudyInTheEditor)
{
    add({"A77", "P77", "DOE^JANE^Q"});
    startNode();
    auto* editor = app().windows.get<frmTransaction>();
    // NewTransaction gives the editor a study UID; accepting a worklist item must replace it with
    // a different one.
    editor->NewTransaction();
    const QString firstStudyUid = editor->txtStudyUID->text();
    editor->txtFileNo->setText("F9");
    editor->txtInterpret->setPlainText("old text");

    startFromTheWorklist(*editor, "DOE", "A77");
    EXPECT_EQ(modalShown, QStringList({"frmWorklistQuery"}));
    EXPECT_FALSE(app().windows.isLoaded("frmWorklistQuery"));
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join("|").toStdString();

    EXPECT_EQ(editor->txtTransNo->text(), "A77");
    EXPECT_EQ(editor->txtHospNum->text(), "P77");
    EXPECT_EQ(editor->txtPatientID->text(), "P77");
    EXPECT_EQ(editor->txtLName->text(), "DOE");
    EXPECT_EQ(editor->txtFName->text(), "JANE");
    EXPECT_EQ(editor->txtMName->text(), "Q");
    EXPECT_EQ(editor->txtGender->text(), "F");
    EXPECT_EQ(editor->txtBDate->text(), shownDate(1980, 3, 14));
    // The accept clears what the old study held, such as the file number and the interpretation,
    // as well as the radiologist, technologist and user boxes.
    EXPECT_EQ(editor->txtFileNo->text(), "");
    EXPECT_EQ(editor->txtExamId->text(), "US01");
    EXPECT_EQ(editor->txtExamName->text(), "ABDOMEN ULTRASOUND");
    EXPECT_EQ(editor->txtDocID->text(), "512");
    // The worklist's "512^HOUSE^GREGORY^M" is split into the doctor ID 512 and the shown name
    // "HOUSE, GREGORY M".
    EXPECT_EQ(editor->txtDocName->text(), "HOUSE, GREGORY M");
    EXPECT_FALSE(editor->txtStudyUID->text().isEmpty());
    EXPECT_NE(editor->txtStudyUID->text(), firstStudyUid);
    EXPECT_EQ(editor->txtExamType->text(), "US");
    for (QLineEdit* b : {editor->txtRadId, editor->txtRadName, editor->txtTechID, editor->txtTechnologist,
             editor->txtUserId, editor->txtIntBy})
        EXPECT_EQ(b->text(), "") << b->objectName().toStdString();
    EXPECT_EQ(editor->txtInterpret->toPlainText(), "");

    // An empty database gains exactly one patient, one exam and one doctor row, and the patient
    // row records the signed-in employee.
    EXPECT_EQ(count("pacs.tblPatient"), 1);
    EXPECT_EQ(count("pacs.tblExam"), 1);
    EXPECT_EQ(count("build_file.tbcoDoctor"), 1);
    EXPECT_EQ(db().query("SELECT by_created FROM pacs.tblPatient").text(0, "by_created"), kEmployee);
}

TEST_P(WorklistQueryTest, TheStudyKeepsItsPatientSoTheListFindsItByName)
{
    add({"A77", "P77", "DOE^JANE^Q"});
    startNode();
    auto* editor = app().windows.get<frmTransaction>();
    editor->NewTransaction();
    // A registration number already in the editor must not take the worklist's names with it when it changes.
    editor->txtPatientID->setText("12");
    startFromTheWorklist(*editor, "DOE", "A77");
    EXPECT_EQ(editor->txtPatientID->text(), "P77");
    EXPECT_EQ(editor->GetPatName(), "DOE^JANE^Q");
    EXPECT_EQ(editor->txtBDate->text(), shownDate(1980, 3, 14));
    EXPECT_EQ(editor->txtGender->text(), "F");
    editor->cmdSaveTrans->click();
    ASSERT_TRUE(editor->lblSaved->isVisible());

    StudyListFilter filter;
    // The study list is searched with a lowercase last name and no date filter; it must find the
    // saved study through the stored patient.
    filter.lastName = "doe";
    filter.examDate = false;
    const platform::SqlResult listed = queryStudyList(db(), filter);
    ASSERT_TRUE(listed.ok()) << listed.error.toStdString();
    ASSERT_EQ(listed.rows.size(), 1);
    EXPECT_EQ(listed.text(0, "TransNo"), "A77");
    EXPECT_EQ(listed.text(0, "FirstName"), "JANE");

    editor->close();
    auto* reopened = app().windows.get<frmTransaction>();
    // Loading the saved study in a fresh editor must give the same name back from the database.
    reopened->LoadTransaction("A77");
    EXPECT_EQ(reopened->GetPatName(), "DOE^JANE^Q");
}

TEST_P(WorklistQueryTest, APatientStoredUnderAnotherNameIsRefusedAndNothingChanges)
{
    // P77 is already stored as ROE, while the worklist says DOE, so the accept must stop before
    // any write.
    dbrows::insertPatient(db(), {"P77", "ROE", "JANE", "", QDate()});
    add({"A77", "P77", "DOE^JANE^Q"});
    startNode();
    auto* editor = app().windows.get<frmTransaction>();
    editor->NewTransaction();
    const QString studyUid = editor->txtStudyUID->text();

    search();
    choose("A77");
    window()->cmdYes->click();
    ASSERT_EQ(prompter().messages(), QStringList({"Patient ID already exists with a different name."}));
    EXPECT_EQ(prompter().calls[0].icon, platform::Prompter::Icon::None);
    EXPECT_FALSE(prompter().calls[0].title.has_value());
    // After the refusal the dialog stays open with the verify frame shown, the editor keeps its
    // study UID, and no exam or doctor row is written.
    EXPECT_TRUE(app().windows.isLoaded("frmWorklistQuery"));
    EXPECT_FALSE(window()->fraVerify->isHidden());
    EXPECT_EQ(editor->txtTransNo->text(), "");
    EXPECT_EQ(editor->txtStudyUID->text(), studyUid);
    EXPECT_EQ(count("pacs.tblPatient"), 1);
    EXPECT_EQ(count("pacs.tblExam"), 0);
    EXPECT_EQ(count("build_file.tbcoDoctor"), 0);
}

TEST_P(WorklistQueryTest, KnownRowsAreNotInsertedAgainAndTheHandOverGoesOn)
{
    // Patient, exam and doctor already exist under shorter names; the accept must reuse them and
    // the editor must show the stored "ABDOMEN" and "HOUSE, G".
    dbrows::insertPatient(db(), {"P77", "DOE", "J", "", QDate()});
    dbrows::insertExam(db(), "US01", "ABDOMEN", "US");
    ASSERT_TRUE(db().exec("INSERT INTO build_file.tbcoDoctor (DoctorID, LastName, FirstName) "
                          "VALUES ('512', 'HOUSE', 'G')")
                    .ok());
    add({"A77", "P77", "DOE^JANE^Q"});
    startNode();
    auto* editor = app().windows.get<frmTransaction>();
    editor->NewTransaction();

    startFromTheWorklist(*editor, {}, "A77");
    EXPECT_TRUE(prompter().messages().isEmpty());
    EXPECT_EQ(editor->txtTransNo->text(), "A77");
    EXPECT_EQ(editor->txtExamName->text(), "ABDOMEN");
    EXPECT_EQ(editor->txtDocName->text(), "HOUSE, G");
    EXPECT_EQ(count("pacs.tblPatient"), 1);
    EXPECT_EQ(count("pacs.tblExam"), 1);
    EXPECT_EQ(count("build_file.tbcoDoctor"), 1);
}

TEST_P(WorklistQueryTest, AnAccessionNumberThatCannotNameAFolderIsRefused)
{
    // An accession containing "/" cannot be used as a folder name, so the accept is refused before
    // any patient row is written.
    add({"A/1", "P77", "DOE^JANE"});
    startNode();
    search();
    choose("A/1");
    window()->cmdYes->click();
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].startsWith("Accession Num cannot name a folder"));
    EXPECT_TRUE(app().windows.isLoaded("frmWorklistQuery"));
    EXPECT_EQ(count("pacs.tblPatient"), 0);
}

TEST_P(WorklistQueryTest, TheAcceptTakesTheRowShownInTheVerifyFrame)
{
    add({"A1", "P1", "DOE^JANE"});
    add({"A2", "P2", "ROE^RICHARD"});
    startNode();
    auto* editor = app().windows.get<frmTransaction>();
    editor->NewTransaction();
    answers["frmWorklistQuery"] = [this](QDialog&) {
        search();
        choose("A1");
        // Moving the current cell after Select must not change what is accepted: the verify frame
        // still holds A1, and A1 is what the editor and database receive.
        window()->Grid1->setCurrentCell(rowOf("A2"), 0);
        window()->cmdYes->click();
        return window()->result();
    };
    editor->cmdWorklist->click();
    EXPECT_EQ(editor->txtTransNo->text(), "A1");
    EXPECT_EQ(db().query("SELECT patient_id FROM pacs.tblPatient").text(0, "patient_id"), "P1");
}

TEST_P(WorklistQueryTest, AStudyStartedFromTheWorklistIsSavedInterpretedAndPrinted)
{
    add({"A77", "P77", "DOE^JANE^Q"});
    startNode();
    auto* editor = app().windows.get<frmTransaction>();
    editor->NewTransaction();
    startFromTheWorklist(*editor, "DOE", "A77");
    editor->cmdSaveTrans->click();
    ASSERT_TRUE(editor->fraInt->isEnabled());

    QTemporaryDir pdfFolder;
    const QString pdf = pdfFolder.filePath("result.pdf");
    // The report dialog is answered by queuing the PDF path for the prompter, then pressing its
    // save-as-PDF button.
    answers["frmReport"] = [this, pdf](QDialog& d) {
        prompter().type(pdf);
        static_cast<frmReport&>(d).cmdSavePdf->click();
        return int(QDialog::Accepted);
    };
    const QString interpretation = "Liver and gallbladder are normal.\nNo free fluid.";
    editor->txtInterpret->setPlainText(interpretation);
    editor->cmdSavePrint->click();
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join("|").toStdString();

    const platform::SqlResult row =
        db().query("SELECT hospnum, exam_id, interpretation FROM pacs.tblTransaction WHERE trans_no = 'A77'");
    ASSERT_EQ(row.rows.size(), 1);
    EXPECT_EQ(row.text(0, "hospnum"), "P77");
    EXPECT_EQ(row.text(0, "exam_id"), "US01");
    EXPECT_EQ(row.text(0, "interpretation"), interpretation);
    const QString text = pdfText(pdf);
    // The PDF must carry the name as "DOE, JANE Q", the accession, the worklist's exam name and
    // the typed interpretation.
    EXPECT_TRUE(text.contains("DOE, JANE Q")) << text.toStdString();
    EXPECT_TRUE(text.contains("A77")) << text.toStdString();
    EXPECT_TRUE(text.contains("ABDOMEN ULTRASOUND")) << text.toStdString();
    EXPECT_TRUE(text.contains(interpretation)) << text.toStdString();
}

TEST_P(WorklistQueryTest, CancelClosesWithoutAnyChange)
{
    auto* editor = app().windows.get<frmTransaction>();
    editor->NewTransaction();
    const QString studyUid = editor->txtStudyUID->text();
    // Cancel must close the dialog without touching the editor's study UID or writing a patient.
    window()->cmdCancel->click();
    EXPECT_FALSE(app().windows.isLoaded("frmWorklistQuery"));
    EXPECT_EQ(editor->txtStudyUID->text(), studyUid);
    EXPECT_EQ(count("pacs.tblPatient"), 0);
}

TV_DB_TEST_SUITE(WorklistQueryTest);

}

TEST(WorklistQuery, ANodeThatNeverAnswersEndsWithAMessage)
{
    // The system accepts the connection into the listen queue; nothing ever answers the association request.
    QTcpServer silent;
    // Port 0 makes the system choose a free port. Nothing ever accepts or answers on it, so the
    // query has to give up by itself.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // This fixture has no database; the dialog needs none to run a query.
    AppFixture f;
    auto* options = f.app->windows.get<OptionsBox>();
    options->wRemoteNode->setText("127.0.0.1");
    options->wRemotePort->setText(QString::number(silent.serverPort()));
    options->wRemoteAE->setText(kCalledAe);
    auto* window = f.app->windows.get<frmWorklistQuery>();
    window->RunMWL->click();
    ASSERT_EQ(f.prompter.messages().size(), 1);
    EXPECT_TRUE(f.prompter.messages()[0].startsWith("Cannot connect to the node 127.0.0.1:"))
        << f.prompter.messages()[0].toStdString();
    EXPECT_EQ(window->Grid1->rowCount(), 0);
    EXPECT_TRUE(window->RunMWL->isEnabled());
}

TEST(WorklistQuery, AnUnusableNodeOrDateAsksNoNodeAndSaysWhy)
{
    const struct {
        const char* port;
        QString date;
        const char* says;
    } cases[] = {{"abc", shownDate(2005, 12, 25), "abc"}, {"104", "someday", "someday"},
        {"104", "25/12/05", "not a date"}};
    for (const auto& c : cases) {
        AppFixture f;
        auto* options = f.app->windows.get<OptionsBox>();
        options->wRemoteNode->setText("127.0.0.1");
        options->wRemotePort->setText(c.port);
        options->wRemoteAE->setText(kCalledAe);
        auto* window = f.app->windows.get<frmWorklistQuery>();
        window->StudyDate->setText(c.date);
        window->RunMWL->click();
        ASSERT_EQ(f.prompter.messages().size(), 1) << c.port;
        EXPECT_TRUE(f.prompter.messages()[0].contains(c.says)) << f.prompter.messages()[0].toStdString();
        EXPECT_EQ(window->Text1->text(), "");
    }
}
