#include "core/ops/StudyListQuery.h"
#include "support/Dates.h"
#include "support/DbFixture.h"

namespace {

const QDate kDay(2024, 3, 15);

struct Case {
    const char* name;
    StudyListFilter filter;
    QStringList transNos; // the listed accession numbers, in order
};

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
        insertExam(db(), "US1", "ABDOMEN", "US");
        insertExam(db(), "US1", "CT ABDOMEN", "CT");
        const QString done = "NORMAL";
        insertTransaction(db(), {"9", "1", "H1", "US", "US1", kDay, "F9"});
        insertTransaction(db(), {"10", "1", "H1", "US", "US1", kDay, "", done});
        insertTransaction(db(), {"123", "4", "H4", "US", "", kDay});
        insertTransaction(db(), {"11", "2", "H2", "CT", "US1", kDay});
        insertTransaction(db(), {"12", "3", "H3", "US", "", kDay.addDays(-1), "", done});
        // A study whose patient is in neither register.
        insertTransaction(db(), {"13", "5", "H9", "US", "", kDay});
    }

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
    const platform::SqlResult r = queryStudyList(db(), filter("11", true, false, "CT", 1));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.text(0, "ExamName"), "CT ABDOMEN");
    EXPECT_EQ(datetext::fromValue(r.value(0, "BDate")), QDate(1975, 12, 1));
}
