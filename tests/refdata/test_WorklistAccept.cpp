/*
 * Tests worklist::accept, which takes one worklist grid row, the patient details the user verified
 * and an employee id, and writes any missing patient, exam and referring doctor rows. Each test
 * builds a Row whose defaults form a complete item, may change it or the verified patient, calls
 * accept and inspects the three tables. The cases settle where each stored value comes from, that
 * existing rows stay untouched, that a same-id patient under another last name stops everything,
 * which values are refused before anything is written, and that a failing insert undoes the
 * earlier ones. A last test covers splitting caret-separated names.
 */
#include "refdata/ops/WorklistAccept.h"
#include "refdata/ops/WorklistRow.h"
#include "support/Dates.h"
#include "support/DbFixture.h"

#include <QDate>

using worklist::Accepted;

namespace {

// A grid row as the window lists it.
struct Row {
    // Defaults describe one ultrasound item; doctorName uses the id^last^first^middle caret form
    // that splitDoctorName takes apart.
    QString accession = "A1001";
    QString patientId = "P77";
    QString doctorName = "512^HOUSE^GREGORY^M";
    QString modality = "US";
    QString procCode = "US01";
    QString procDesc = "ABDOMEN ULTRASOUND";

    // Cells in grid order: accession, patient id, caret patient name, sex, birth date, doctor,
    // modality, procedure code, procedure description, a second date and two empty cells.
    QStringList cells() const
    {
        return {accession, patientId, "DOE^JANE^Q", "F", shownDate(1980, 3, 14), doctorName, modality, procCode,
            procDesc, shownDate(2005, 12, 25), "", ""};
    }
};
Row item()
{
    return {};
}

// Matches the row's patient, so the default accept inserts without conflict; the patient insert
// stores these values rather than the row's caret name.
worklist::VerifiedPatient verified()
{
    return {"P77", "DOE", "JANE", "Q", shownDate(1980, 3, 14), "F"};
}

class WorklistAcceptTest : public DbFixture {
protected:
    // Counts rows of a table whose name is pasted into the SQL text; the tests pass only their own
    // table names.
    int count(const QString& table)
    {
        const platform::SqlResult r = db().query("SELECT COUNT(*) AS n FROM " + table);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        return r.value(0, "n").toInt();
    }
    // After a refusal or failure no patient, exam or doctor row may exist, since every test starts
    // from empty tables.
    void expectNothingWritten()
    {
        EXPECT_EQ(count("pacs.tblPatient"), 0);
        EXPECT_EQ(count("pacs.tblExam"), 0);
        EXPECT_EQ(count("build_file.tbcoDoctor"), 0);
    }
    // Defaults give the unchanged item and verified patient; every call uses employee 1001, which
    // the patient row records as by_created.
    Accepted accept(const Row& r = item(), const worklist::VerifiedPatient& p = verified())
    {
        return worklist::accept(db(), r.cells(), p, "1001");
    }
};

TEST_P(WorklistAcceptTest, InsertsTheMissingPatientExamAndDoctor)
{
    const Accepted a = accept();
    ASSERT_TRUE(a.ok()) << a.message.toStdString();

    const platform::SqlResult p = db().query("SELECT * FROM pacs.tblPatient");
    ASSERT_EQ(p.rows.size(), 1);
    EXPECT_EQ(p.text(0, "patient_id"), "P77");
    EXPECT_EQ(p.text(0, "name_last"), "DOE");
    EXPECT_EQ(p.text(0, "name_first"), "JANE");
    EXPECT_EQ(p.text(0, "name_middle"), "Q");
    // Only the first ten characters are compared, so the check holds whether the backend returns a
    // date or a timestamp as text.
    EXPECT_EQ(QDate::fromString(p.text(0, "date_birth").left(10), Qt::ISODate), QDate(1980, 3, 14));
    EXPECT_EQ(p.text(0, "sex_type"), "F");
    EXPECT_EQ(p.text(0, "by_created"), "1001");

    const platform::SqlResult e = db().query("SELECT * FROM pacs.tblExam");
    ASSERT_EQ(e.rows.size(), 1);
    EXPECT_EQ(e.text(0, "exam_id"), "US01");
    EXPECT_EQ(e.text(0, "exam_name"), "ABDOMEN ULTRASOUND");
    EXPECT_EQ(e.text(0, "modality_code"), "US");

    const platform::SqlResult d = db().query("SELECT * FROM build_file.tbcoDoctor");
    ASSERT_EQ(d.rows.size(), 1);
    // The doctor fields come from splitting 512^HOUSE^GREGORY^M at the carets.
    EXPECT_EQ(d.text(0, "DoctorID"), "512");
    EXPECT_EQ(d.text(0, "LastName"), "HOUSE");
    EXPECT_EQ(d.text(0, "FirstName"), "GREGORY");
    EXPECT_EQ(d.text(0, "MiddleName"), "M");
    EXPECT_EQ(d.text(0, "Status"), "A"); // the table's default
}

TEST_P(WorklistAcceptTest, TheInsertTakesTheVerifiedBoxes)
{
    worklist::VerifiedPatient p = verified();
    p.first = "JANET";
    // An empty verified birth date is stored as NULL, and the changed first name wins over the
    // row's JANE.
    p.birthDate = "";
    ASSERT_TRUE(accept(item(), p).ok());
    const platform::SqlResult r = db().query("SELECT name_first, date_birth FROM pacs.tblPatient");
    EXPECT_EQ(r.text(0, "name_first"), "JANET");
    EXPECT_TRUE(r.value(0, "date_birth").isNull());
}

TEST_P(WorklistAcceptTest, ABirthDateInDicomFormIsStoredAsADate)
{
    worklist::VerifiedPatient p = verified();
    // The DICOM YYYYMMDD form is accepted alongside the shown date form.
    p.birthDate = "19800314";
    ASSERT_TRUE(accept(item(), p).ok());
    const platform::SqlResult r = db().query("SELECT date_birth FROM pacs.tblPatient");
    EXPECT_EQ(QDate::fromString(r.text(0, "date_birth").left(10), Qt::ISODate), QDate(1980, 3, 14));
}

TEST_P(WorklistAcceptTest, ExistingRowsAreNotInsertedTwiceNorUpdated)
{
    // Each seeded row differs from the item (first name J, exam name and modality, doctor GREY
    // with status I), so any overwrite would show.
    dbrows::insertPatient(db(), {"P77", "DOE", "J", "", QDate(1970, 1, 1)});
    dbrows::insertExam(db(), "US01", "OLD NAME", "CT");
    ASSERT_TRUE(
        db().exec("INSERT INTO build_file.tbcoDoctor (DoctorID, LastName, Status) VALUES ('512', 'GREY', 'I')").ok());

    ASSERT_TRUE(accept().ok());
    EXPECT_EQ(count("pacs.tblPatient"), 1);
    EXPECT_EQ(count("pacs.tblExam"), 1);
    EXPECT_EQ(count("build_file.tbcoDoctor"), 1);
    EXPECT_EQ(db().query("SELECT name_first FROM pacs.tblPatient").text(0, "name_first"), "J");
    EXPECT_EQ(db().query("SELECT exam_name FROM pacs.tblExam").text(0, "exam_name"), "OLD NAME");
    const platform::SqlResult d = db().query("SELECT LastName, Status FROM build_file.tbcoDoctor");
    EXPECT_EQ(d.text(0, "LastName"), "GREY");
    EXPECT_EQ(d.text(0, "Status"), "I");
}

TEST_P(WorklistAcceptTest, APatientStoredUnderAnotherLastNameChangesNothing)
{
    // Same id P77 but last name ROE against DOE: besides the patient, neither exam nor doctor is
    // inserted.
    dbrows::insertPatient(db(), {"P77", "ROE", "JANE", "", QDate()});
    const Accepted a = accept();
    EXPECT_EQ(a.outcome, Accepted::Outcome::DifferentName);
    EXPECT_EQ(a.message, "Patient ID already exists with a different name.");
    EXPECT_EQ(count("pacs.tblPatient"), 1);
    EXPECT_EQ(count("pacs.tblExam"), 0);
    EXPECT_EQ(count("build_file.tbcoDoctor"), 0);
}

TEST_P(WorklistAcceptTest, TheLastNameComparisonIsExact)
{
    // Doe and DOE differ only in case and still count as different names.
    dbrows::insertPatient(db(), {"P77", "Doe", "JANE", "", QDate()});
    EXPECT_EQ(accept().outcome, Accepted::Outcome::DifferentName);
}

TEST_P(WorklistAcceptTest, AStoredPatientWithoutLastNameIsTheSamePatient)
{
    // A NULL stored last name is no conflict: the existing row is kept, so the count stays 1, and
    // the exam is still added.
    dbrows::insertPatient(db(), {"P77", QString(), "JANE", "", QDate()});
    ASSERT_TRUE(accept().ok());
    EXPECT_EQ(count("pacs.tblPatient"), 1);
    EXPECT_EQ(count("pacs.tblExam"), 1);
}

TEST_P(WorklistAcceptTest, ThePatientIsLookedUpByTheAnswersPatientId)
{
    // The stored P77 ROE is found through the grid row's patient id although the verified id is
    // P78, so the conflict check is keyed on the row.
    dbrows::insertPatient(db(), {"P77", "ROE", "", "", QDate()});
    worklist::VerifiedPatient p = verified();
    p.patientId = "P78";
    EXPECT_EQ(accept(item(), p).outcome, Accepted::Outcome::DifferentName);
}

TEST_P(WorklistAcceptTest, EmptyExamCodeAndDoctorIdInsertNoRows)
{
    Row i = item();
    // An empty procedure code and an empty leading doctor field leave no exam or doctor to insert,
    // yet the patient still is.
    i.procCode = "";
    i.doctorName = "^HOUSE^GREGORY^";
    ASSERT_TRUE(accept(i).ok());
    EXPECT_EQ(count("pacs.tblPatient"), 1);
    EXPECT_EQ(count("pacs.tblExam"), 0);
    EXPECT_EQ(count("build_file.tbcoDoctor"), 0);
}

// One refusal case: a label for SCOPED_TRACE, an edit applied to a fresh default row and patient,
// and the exact message expected.
struct Refusal {
    const char* name;
    std::function<void(Row&, worklist::VerifiedPatient&)> change;
    QString message;
};

TEST_P(WorklistAcceptTest, ValuesThatCannotBeStoredOrHandedOverWriteNothing)
{
    // Strings one character over each limit: 21 for 20-character fields, 51 for names, 65 for the
    // exam name and 17 for sex and modality.
    const QString a21(21, 'A'), a51(51, 'B'), a65(65, 'C'), a17(17, 'D');
    const Refusal cases[] = {
        {"accession too long", [&](auto& i, auto&) { i.accession = a21; },
            "Accession # \"" + a21 + "\" is longer than 20 characters. Nothing was written."},
        {"accession no folder", [](auto& i, auto&) { i.accession = "A/../B"; },
            "Accession Num cannot name a folder: remove \\ / : * ? \" < > |, \"..\" and control characters!"},
        {"patient id", [&](auto&, auto& p) { p.patientId = a21; },
            "Patient ID \"" + a21 + "\" is longer than 20 characters. Nothing was written."},
        {"last name", [&](auto&, auto& p) { p.last = a51; },
            "Last Name \"" + a51 + "\" is longer than 50 characters. Nothing was written."},
        {"middle name", [&](auto&, auto& p) { p.middle = a51; },
            "Middle Name \"" + a51 + "\" is longer than 50 characters. Nothing was written."},
        {"sex", [&](auto&, auto& p) { p.sex = a17; },
            "Sex \"" + a17 + "\" is longer than 16 characters. Nothing was written."},
        {"exam code", [&](auto& i, auto&) { i.procCode = a21; },
            "Proc Code \"" + a21 + "\" is longer than 20 characters. Nothing was written."},
        {"exam name", [&](auto& i, auto&) { i.procDesc = a65; },
            "Proc Desc \"" + a65 + "\" is longer than 64 characters. Nothing was written."},
        {"modality", [&](auto& i, auto&) { i.modality = a17; },
            "Modality \"" + a17 + "\" is longer than 16 characters. Nothing was written."},
        {"doctor id", [&](auto& i, auto&) { i.doctorName = a21 + "^HOUSE"; },
            "Doctor ID \"" + a21 + "\" is longer than 20 characters. Nothing was written."},
        {"doctor name", [&](auto& i, auto&) { i.doctorName = "512^" + a51; },
            "Doctor's last name \"" + a51 + "\" is longer than 50 characters. Nothing was written."},
        {"birth date", [](auto&, auto& p) { p.birthDate = "someday"; },
            "BirthDate \"someday\" is not a date. Nothing was written."},
    };
    // Every case starts from fresh defaults so only one value is bad. The outcome must be Refused
    // with a message naming field and value, and no table may gain a row.
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        Row i = item();
        worklist::VerifiedPatient p = verified();
        c.change(i, p);
        const Accepted a = accept(i, p);
        EXPECT_EQ(a.outcome, Accepted::Outcome::Refused);
        EXPECT_EQ(a.message, c.message);
        expectNothingWritten();
    }
}

TEST_P(WorklistAcceptTest, ALongExamNameOfAKnownExamIsNotStoredAndSoNotRefused)
{
    // With US01 already stored its name would not be written, so the 65 characters are not
    // checked.
    dbrows::insertExam(db(), "US01", "ABDOMEN", "US");
    Row i = item();
    i.procDesc = QString(65, 'C');
    EXPECT_TRUE(accept(i).ok());
}

TEST_P(WorklistAcceptTest, AFailedInsertUndoesTheOnesBeforeIt)
{
    // The doctor insert is the last one: make the database refuse it.
    if (isPostgres()) {
        // PostgreSQL needs a trigger function; the trigger raises an error on every doctor insert.
        ASSERT_TRUE(db().exec("CREATE FUNCTION build_file.refuse() RETURNS trigger AS $$ BEGIN "
                              "RAISE EXCEPTION 'doctor master is read-only'; END $$ LANGUAGE plpgsql")
                        .ok());
        ASSERT_TRUE(db().exec("CREATE TRIGGER refuse BEFORE INSERT ON build_file.tbcoDoctor "
                              "FOR EACH ROW EXECUTE FUNCTION build_file.refuse()")
                        .ok());
    } else {
        // The other backend's trigger aborts each doctor insert with the same text through
        // RAISE(ABORT, ...).
        ASSERT_TRUE(db().exec("CREATE TRIGGER build_file.refuse BEFORE INSERT ON tbcoDoctor "
                              "BEGIN SELECT RAISE(ABORT, 'doctor master is read-only'); END")
                        .ok());
    }
    // Patient and exam inserts ran before the refused doctor insert, so empty tables afterwards
    // show they were undone. The message carries the fixed prefix and the database's own error
    // text.
    const Accepted a = accept();
    EXPECT_EQ(a.outcome, Accepted::Outcome::Failed);
    EXPECT_TRUE(a.message.startsWith("The worklist item could not be saved: ")) << a.message.toStdString();
    EXPECT_TRUE(a.message.contains("doctor master is read-only")) << a.message.toStdString();
    expectNothingWritten();

    // The connection is usable again afterwards.
    EXPECT_TRUE(db().exec("INSERT INTO pacs.tblExam (exam_id) VALUES ('X')").ok());
    // A plain insert outside accept going through shows the failure left the connection able to
    // take further statements.
    EXPECT_EQ(count("pacs.tblExam"), 1);
}

TV_DB_TEST_SUITE(WorklistAcceptTest);

}

// splitPatientName takes last, first and middle from the first three caret fields and drops any
// further ones; missing fields and empty text give empty strings. splitDoctorName puts the leading
// field into id and shifts the name parts one field along.
TEST(WorklistRow, NamesSplitAtTheCarets)
{
    struct Case {
        QString text;
        QString last, first, middle;
    } cases[] = {
        {"DOE", "DOE", "", ""},
        {"DOE^JANE", "DOE", "JANE", ""},
        {"DOE^JANE^Q", "DOE", "JANE", "Q"},
        {"DOE^JANE^Q^DR^III", "DOE", "JANE", "Q"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const worklist::PersonName n = worklist::splitPatientName(c.text);
        EXPECT_EQ(n.last, c.last) << c.text.toStdString();
        EXPECT_EQ(n.first, c.first) << c.text.toStdString();
        EXPECT_EQ(n.middle, c.middle) << c.text.toStdString();
    }
    const worklist::Doctor d = worklist::splitDoctorName("512^HOUSE^GREGORY");
    EXPECT_EQ(d.id, "512");
    EXPECT_EQ(d.last, "HOUSE");
    EXPECT_EQ(d.first, "GREGORY");
    EXPECT_EQ(d.middle, "");
}
