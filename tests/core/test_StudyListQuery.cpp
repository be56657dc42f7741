/*
 * Checks queryStudyList against a small fixed data set: which studies a filter lists, in what
 * order, with which columns, and how an answer longer than kStudyListLimit is cut and flagged.
 * SetUp fills both patient registers and a handful of studies around one day, and some tests add
 * rows of their own. listed() reduces a result to its accession numbers so cases compare ordered
 * lists. The filter's lastName field carries the typed text, which the cases show matching a
 * last-name prefix or an accession-number prefix.
 */
#include "core/ops/StudyListQuery.h"
#include "support/Dates.h"
#include "support/DbFixture.h"

namespace {

// The day of every SetUp study but one. Filters always carry it, and examDate decides whether it
// restricts.
const QDate kDay(2024, 3, 15);

struct Case {
    const char* name;
    StudyListFilter filter;
    QStringList transNos; // the listed accession numbers, in order
};

// useHospPat picks the patient register: 0 lists studies against the own patient table, and 1
// lists only studies whose hospital number has a master record.
StudyListFilter filter(const QString& prefix, bool onDay, bool pending, const QString& modality, int hosp)
{
    StudyListFilter f;
    f.lastName = prefix;
    f.examDate = onDay;
    f.date = kDay;
    f.pendingOnly = pending;
    f.modality = modality;
    f.useHospPat = hosp;
    return f;
}

}

class StudyListQueryTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // Stops before inserting if the base fixture failed, since the database may then be
        // unusable.
        if (HasFatalFailure())
            return;
        using namespace dbrows;
        insertPatient(db(), {"1", "SMITH", "ANNA", "B", QDate(1980, 2, 3), "F"});
        insertPatient(db(), {"2", "SMITHERS", "JOHN", "C", QDate(1975, 12, 1), "M"});
        insertPatient(db(), {"3", "O'BRIEN", "KATE", "D", QDate(1990, 7, 4), "F"});
        insertPatient(db(), {"4", "JONES", "PAUL", "E", QDate(1960, 1, 1), "M"});
        insertMasterPatient(db(), {"H1", "1", "SMITH", "ANNA", "B", QDate(1980, 2, 3), "F"});
        insertMasterPatient(db(), {"H2", "2", "SMITHERS", "JOHN", "C", QDate(1975, 12, 1), "M"});
        insertMasterPatient(db(), {"H3", "3", "O'BRIEN", "KATE", "D", QDate(1990, 7, 4), "F"});
        insertMasterPatient(db(), {"H4", "4", "JONES", "PAUL", "E", QDate(1960, 1, 1), "M"});
        // Exam code US1 appears twice with different modalities, so the name shown for a study has
        // to depend on the study's modality.
        insertExam(db(), "US1", "ABDOMEN", "US");
        insertExam(db(), "US1", "CT ABDOMEN", "CT");
        // A result text marks a study as read; pendingOnly keeps only the studies without one.
        const QString done = "NORMAL";
        // Studies 9 and 10 are patient 1's on the day, and 10 is read; 123 and 11 are unread day
        // studies of patients 4 and 2, with 11 being CT; 12 is read and falls a day earlier.
        insertTransaction(db(), {"9", "1", "H1", "US", "US1", kDay, "F9"});
        insertTransaction(db(), {"10", "1", "H1", "US", "US1", kDay, "", done});
        insertTransaction(db(), {"123", "4", "H4", "US", "", kDay});
        insertTransaction(db(), {"11", "2", "H2", "CT", "US1", kDay});
        insertTransaction(db(), {"12", "3", "H3", "US", "", kDay.addDays(-1), "", done});
        // A study whose patient is in neither register.
        insertTransaction(db(), {"13", "5", "H9", "US", "", kDay});
    }

    // Many rows in few statements, in the order given.
    void insertRows(const QString& tableAndColumns, const QVector<QVariantList>& rows)
    {
        // Rows go in at most a hundred per statement, one placeholder per value, so 1001 rows take
        // eleven statements: ten full ones and one holding a single row.
        const int perStatement = 100;
        for (int start = 0; start < rows.size(); start += perStatement) {
            QStringList tuples;
            QVariantList values;
            for (int i = start; i < std::min(int(rows.size()), start + perStatement); ++i) {
                tuples << "(" + QStringList(int(rows[i].size()), "?").join(", ") + ")";
                values << rows[i];
            }
            const platform::SqlResult r =
                db().exec("INSERT INTO " + tableAndColumns + " VALUES " + tuples.join(", "), values);
            ASSERT_TRUE(r.ok()) << r.error.toStdString();
        }
    }

    // Returns the TransNo column in result order so the cases can compare it as a list.
    QStringList listed(const StudyListFilter& f)
    {
        const platform::SqlResult r = queryStudyList(db(), f);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        QStringList numbers;
        for (int i = 0; i < r.rows.size(); ++i)
            numbers << r.text(i, "TransNo");
        return numbers;
    }
};
TV_DB_TEST_SUITE(StudyListQueryTest);

TEST_P(StudyListQueryTest, FiltersAndOrder)
{
    // Beyond the commented order, patients follow by last name: JONES (123), then O'BRIEN (12),
    // then SMITH (9, 10), then SMITHERS (11). A typed prefix is trimmed, matched without regard to
    // case and takes an apostrophe literally. Typed _ and % act as wildcards, so S_ITH%RS finds
    // only SMITHERS, while a backslash is an ordinary character. The hospital source drops 13
    // because it has no master record.
    const Case cases[] = {
        // Own patients: a study without a patient row comes first with empty names; accession numbers of one
        // patient descend as text, so "9" comes before "10".
        {"today's studies of the modality", filter("", true, false, "US", 0), {"13", "123", "9", "10"}},
        // Hospital patients: no master record, no row; one patient's studies by row number, descending.
        {"hospital source", filter("", true, false, "US", 1), {"123", "10", "9"}},
        {"every modality", filter("", true, false, "", 0), {"13", "123", "9", "10", "11"}},
        {"every date", filter("", false, false, "US", 0), {"13", "123", "12", "9", "10"}},
        {"pending results", filter("", true, true, "US", 0), {"13", "123", "9"}},
        {"accession prefix with another name", filter("12", false, false, "", 0), {"123", "12"}},
        {"name prefix in lower case", filter("smi", false, false, "", 0), {"9", "10", "11"}},
        {"apostrophe is literal", filter("O'B", false, false, "", 0), {"12"}},
        {"typed wildcards", filter("S_ITH%RS", false, false, "", 0), {"11"}},
        {"blanks around the filter", filter("  JON  ", false, false, "", 0), {"123"}},
        {"accession prefix, own source", filter("1", true, false, "US", 0), {"13", "123", "10"}},
        {"accession prefix, hospital source", filter("1", true, false, "US", 1), {"123", "10"}},
        {"name prefix and pending", filter("SMITH", true, true, "US", 0), {"9"}},
        {"name prefix, hospital source", filter("o'brien", false, false, "", 1), {"12"}},
        {"backslash is an ordinary character", filter("SMI\\", false, false, "", 0), {}},
        {"nothing matches", filter("X", false, false, "", 0), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listed(c.filter), c.transNos) << c.name;
}

// Case is ignored for letters beyond ASCII too, so ñ finds Ñ, but accents are not folded: 'dela
// pen' misses DELA PEÑA. In 'dela_pe%a' the _ covers the blank and the % covers the Ñ.
TEST_P(StudyListQueryTest, NamesWithLettersBeyondAsciiMatchInEitherCase)
{
    using namespace dbrows;
    insertPatient(db(), {"6", "DELA PEÑA", "JOSÉ", "", QDate(1980, 5, 1), "M"});
    insertPatient(db(), {"7", "ÑAÑEZ", "ÉLODIE", "", QDate(1985, 6, 2), "F"});
    insertMasterPatient(db(), {"H6", "6", "DELA PEÑA", "JOSÉ", "", QDate(1980, 5, 1), "M"});
    insertMasterPatient(db(), {"H7", "7", "ÑAÑEZ", "ÉLODIE", "", QDate(1985, 6, 2), "F"});
    insertTransaction(db(), {"20", "6", "H6", "US", "", kDay});
    insertTransaction(db(), {"21", "7", "H7", "US", "", kDay});

    const Case cases[] = {
        {"lower case typed", filter("dela peñ", false, false, "", 0), {"20"}},
        {"upper case typed", filter("DELA PEÑ", false, false, "", 1), {"20"}},
        {"first letter beyond ASCII", filter("ñañ", false, false, "US", 0), {"21"}},
        {"hospital source", filter("Ñañez", true, false, "US", 1), {"21"}},
        {"wildcard before the letter", filter("dela_pe%a", false, false, "", 0), {"20"}},
        {"a different letter", filter("dela pen", false, false, "", 0), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listed(c.filter), c.transNos) << c.name;
}

// In Turkish the capital of i is İ and that of ı is I: a name typed in lower case finds it in capitals.
TEST_P(StudyListQueryTest, TurkishNamesMatchTheirLowerCaseUnderTurkish)
{
    using namespace dbrows;
    // These patients exist only in the own register and have no hospital number, so the cases
    // below use source 0.
    insertPatient(db(), {"6", "İSMAİL", "AYŞE", "", QDate(1980, 5, 1), "F"});
    insertPatient(db(), {"7", "ILGIN", "IŞIK", "", QDate(1985, 6, 2), "M"});
    insertTransaction(db(), {"20", "6", "", "US", "", kDay});
    insertTransaction(db(), {"21", "7", "", "US", "", kDay});

    // The previous default locale is kept and restored at the end so that later tests see it
    // again.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // 'smi' must still find SMITH with its plain capital I, though the Turkish capital of i is the
    // dotted İ. A dotless ı typed before 'smai' must not find the dotted İ.
    const Case cases[] = {
        {"dotted i typed in lower case", filter("ismai", false, false, "", 0), {"20"}},
        {"dotted İ typed in capitals", filter("İSMA", false, false, "", 0), {"20"}},
        {"dotless ı typed in lower case", filter("ılgı", false, false, "", 0), {"21"}},
        {"dotless I typed in capitals", filter("ILG", false, false, "", 0), {"21"}},
        {"the other i is another letter", filter("ısmai", false, false, "", 0), {}},
        {"names in plain letters still match", filter("smi", false, false, "", 0), {"9", "10", "11"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listed(c.filter), c.transNos) << c.name;
    QLocale::setDefault(saved);
}

// Thirteen columns in this order. Names are compared in lower case so the check does not depend on
// how the database cases them, and BDate is read through datetext::fromValue while TransDate uses
// toDate.
TEST_P(StudyListQueryTest, ColumnsInOrderWithTheBirthDateAsADate)
{
    const platform::SqlResult r = queryStudyList(db(), filter("9", true, false, "US", 0));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 1);
    const QStringList expected = {"TransID", "TransNo", "Modality", "RegNum", "HospNum", "LastName", "FirstName",
        "MiddleName", "BDate", "SEX", "ExamName", "TransDate", "FileNo"};
    ASSERT_EQ(r.columns.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(r.columns[i].toLower(), expected[i].toLower());

    // TransID is a generated key, so only that it is positive is checked.
    EXPECT_GT(r.value(0, "TransID").toLongLong(), 0);
    EXPECT_EQ(r.text(0, "Modality"), "US");
    EXPECT_EQ(r.text(0, "RegNum"), "1");
    EXPECT_EQ(r.text(0, "HospNum"), "H1");
    EXPECT_EQ(r.text(0, "LastName"), "SMITH");
    EXPECT_EQ(r.text(0, "FirstName"), "ANNA");
    EXPECT_EQ(r.text(0, "MiddleName"), "B");
    EXPECT_EQ(datetext::fromValue(r.value(0, "BDate")), QDate(1980, 2, 3));
    EXPECT_EQ(r.text(0, "SEX"), "F");
    EXPECT_EQ(r.text(0, "ExamName"), "ABDOMEN");
    EXPECT_EQ(r.value(0, "TransDate").toDate(), kDay);
    EXPECT_EQ(r.text(0, "FileNo"), "F9");
}

TEST_P(StudyListQueryTest, AnExamCodeOfSeveralModalitiesIsNamedByTheStudysModality)
{
    // Study 11 carries exam code US1 with modality CT, so of the two US1 exam rows the CT one
    // names it.
    const platform::SqlResult r = queryStudyList(db(), filter("11", true, false, "CT", 1));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.text(0, "ExamName"), "CT ABDOMEN");
    EXPECT_EQ(datetext::fromValue(r.value(0, "BDate")), QDate(1975, 12, 1));
}

// Longer answers than the list holds, each under its own name or number: a name of one patient, a name or an
// accession prefix so common that the newest studies are looked through first, and a day's list.
TEST_P(StudyListQueryTest, ALongAnswerListsTheNewestStudiesAndSaysMoreMatch)
{
    // Dating the bulk studies thirty days back keeps them off the day lists. The day case uses the
    // next day so that SetUp's studies do not count in it.
    const QDate earlier = kDay.addDays(-30);
    const int full = kStudyListLimit;
    StudyListFilter nextDay = filter("", true, false, "US", 0);
    nextDay.date = kDay.addDays(1);
    struct LongCase {
        const char* name;
        QString patientPrefix; // the patients' last names begin with it
        int patients;
        QString numberPrefix; // the studies' accession numbers begin with it
        int studies;
        QDate day;
        StudyListFilter filter;
        int listed;
        bool more;
    };
    // Study s goes to patient s modulo the patient count and is numbered prefix plus s, so the
    // highest number is the newest row. Each case's prefixes differ so that rows from earlier
    // rounds match no later filter.
    const LongCase cases[] = {
        {"one patient's history", "LONGHIST", 1, "A", full + 1, earlier, filter("longh", false, false, "US", 0), full,
            true},
        {"one patient's history, hospital source", "HOSPHIST", 1, "G", full + 1, earlier,
            filter("hosph", false, false, "US", 1), full, true},
        {"exactly a full list", "FULLLIST", 1, "B", full, earlier, filter("fulll", false, false, "US", 0), full, false},
        {"a common name", "COMMON", 1001, "C", full + 1, earlier, filter("common", false, false, "US", 0), full, true},
        {"a common name, hospital source", "HOSPCOMMON", 1001, "D", full + 1, earlier,
            filter("hospcommon", false, false, "US", 1), full, true},
        {"a common name of few studies", "RARE", 1001, "E", 3, earlier, filter("rare", false, false, "US", 0), 3,
            false},
        {"a common accession prefix", "NUMBERED", 1, "Z", 1001, earlier, filter("z", false, false, "US", 0), full,
            true},
        {"a day's list", "BUSYDAY", 1, "F", full + 1, nextDay.date, nextDay, full, true},
    };
    // Patient IDs start at 100 and keep counting across cases, clear of SetUp's 1 to 5 and unique
    // over all rounds.
    int patientNo = 100;
    for (const LongCase& c : cases) {
        QStringList ids;
        QVector<QVariantList> patients, masters, studies;
        for (int p = 0; p < c.patients; ++p) {
            const QString id = QString::number(patientNo++);
            ids << id;
            const QString last = c.patientPrefix + QString::number(p);
            patients.push_back({id, last});
            masters.push_back({"H" + id, id, last});
        }
        for (int s = 0; s < c.studies; ++s) {
            const QString id = ids[s % ids.size()];
            studies.push_back({c.numberPrefix + QString::number(s), id, "H" + id, "US", c.day});
        }
        insertRows("pacs.tblPatient (patient_id, name_last)", patients);
        insertRows("patient_data.tbMaster (HospNum, IdNum, LastName)", masters);
        insertRows("pacs.tblTransaction (trans_no, patient_id, hospnum, RevenueID, date_trans)", studies);

        const StudyListResult r = queryStudyList(db(), c.filter);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.rows.size(), c.listed) << c.name;
        EXPECT_EQ(r.more, c.more) << c.name;
        QStringList numbers;
        for (int i = 0; i < r.rows.size(); ++i)
            numbers << r.text(i, "TransNo");
        // A cut answer keeps the newest studies, so prefix0 is listed only when nothing more
        // matched. With exactly a full list it is listed and more stays false.
        const QString oldest = c.numberPrefix + "0";
        const QString newest = c.numberPrefix + QString::number(c.studies - 1);
        EXPECT_EQ(numbers.contains(oldest), !c.more) << c.name;
        EXPECT_TRUE(numbers.contains(newest)) << c.name;
    }
}

TEST_P(StudyListQueryTest, AShortAnswerSaysNothingMoreMatches)
{
    // SetUp holds six studies in all; with no restriction each is listed and more stays false.
    const StudyListResult r = queryStudyList(db(), filter("", false, false, "", 0));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.rows.size(), 6);
    EXPECT_FALSE(r.more);
}

// A hospital-source list counts only studies whose patient has a master record, also when the studies of the day
// without one would make the answer look longer than the list.
TEST_P(StudyListQueryTest, StudiesWithoutAMasterRecordNeitherShowNorCountAsMore)
{
    // H404 has no master record, so its three studies on the day neither show nor raise more. With
    // exactly a full list of H1 studies more stays false, although the day holds three more rows.
    struct DayCase {
        const char* name;
        int withMaster;
        bool more;
    };
    const DayCase cases[] = {{"exactly a full list", kStudyListLimit, false}, {"one more", kStudyListLimit + 1, true}};
    int day = 1;
    for (const DayCase& c : cases) {
        StudyListFilter f = filter("", true, false, "US", 1);
        // Each case uses its own day so that the first case's rows do not count in the second. day
        // is incremented here, so the accession numbers below use the value after the increment.
        f.date = kDay.addDays(day++);
        QVector<QVariantList> studies;
        for (int s = 0; s < c.withMaster; ++s)
            studies.push_back({QStringLiteral("M%1-%2").arg(day).arg(s), "1", "H1", "US", f.date});
        for (int s = 0; s < 3; ++s)
            studies.push_back({QStringLiteral("N%1-%2").arg(day).arg(s), "1", "H404", "US", f.date});
        insertRows("pacs.tblTransaction (trans_no, patient_id, hospnum, RevenueID, date_trans)", studies);

        const StudyListResult r = queryStudyList(db(), f);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.rows.size(), kStudyListLimit) << c.name;
        EXPECT_EQ(r.more, c.more) << c.name;
        for (int i = 0; i < r.rows.size(); ++i)
            EXPECT_EQ(r.text(i, "HospNum"), "H1") << c.name;
    }
}
