/*
 * Checks that loadSampleData can run again on a database that already holds data: a second run
 * adds nothing, rows already present keep their values, and after one run the queries the windows
 * use each find at least a minimum number of rows.
 */
#include "app/SampleData.h"
#include "support/DbFixture.h"

class SampleDataTest : public DbFixture {
protected:
    // Counts a table's rows; a failed query is a non-fatal failure with the database's message.
    int count(const QString& table)
    {
        const platform::SqlResult r = db().query("SELECT COUNT(*) AS n FROM " + table);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        return r.value(0, "n").toInt();
    }
};
// Instantiates the parameterised suite so that each TEST_P below runs once for every parameter the
// macro supplies.
TV_DB_TEST_SUITE(SampleDataTest);

TEST_P(SampleDataTest, LoadingTwiceAddsNothingTheSecondTime)
{
    const SampleDataResult first = loadSampleData(db());
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    EXPECT_GT(first.added, 0);
    const int exams = count("pacs.tblExam");

    const SampleDataResult second = loadSampleData(db());
    ASSERT_TRUE(second.ok()) << second.error.toStdString();
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(count("pacs.tblExam"), exams);
}

TEST_P(SampleDataTest, RowsAlreadyThereAreKept)
{
    ASSERT_TRUE(db().exec("INSERT INTO build_file.tbcoDoctor (DoctorID, LastName, FirstName, MiddleName) "
                          "VALUES ('201', 'OWN', 'DOCTOR', '')").ok());
    ASSERT_TRUE(loadSampleData(db()).ok());
    const platform::SqlResult r = db().query("SELECT LastName FROM build_file.tbcoDoctor WHERE DoctorID = '201'");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.text(0, "LastName"), "OWN");
}

TEST_P(SampleDataTest, ANewStationFindsWhatItsWindowsList)
{
    ASSERT_TRUE(loadSampleData(db()).ok());
    struct Expect {
        const char* sql;
        int atLeast;
    };
    // Only lower bounds are set, so the sample set may grow without breaking the test. The last
    // two need an admission with no discharge date and an outpatient visit with no billing date.
    const Expect expects[] = {
        {"SELECT exam_id FROM pacs.tblExam WHERE modality_code = 'US'", 5},
        {"SELECT DoctorID FROM build_file.tbcoDoctor WHERE Status = 'A' AND Radiologist = 'Y'", 2},
        {"SELECT DoctorID FROM build_file.tbcoDoctor WHERE Status = 'A' AND Radiologist = 'N'", 2},
        {"SELECT doctor_id FROM pacs.tblDoctor WHERE radiologist = 'Y'", 2},
        {"SELECT technologist_id FROM pacs.tblTechnologist", 2},
        {"SELECT patient_id FROM pacs.tblPatient", 3},
        {"SELECT m.HospNum FROM patient_data.tbPatient a JOIN patient_data.tbMaster m ON m.HospNum = a.HospNum "
         "WHERE a.DcrDate IS NULL", 1},
        {"SELECT m.HospNum FROM patient_data.tbOutPatient o JOIN patient_data.tbMaster m ON m.HospNum = o.HospNum "
         "WHERE o.BillingDate IS NULL", 1},
    };
    for (const Expect& e : expects) {
        const platform::SqlResult r = db().query(e.sql);
        ASSERT_TRUE(r.ok()) << e.sql << ": " << r.error.toStdString();
        EXPECT_GE(r.rows.size(), e.atLeast) << e.sql;
    }
}
