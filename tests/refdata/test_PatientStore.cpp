/*
 * Exercises patientstore against pacs.tblPatient: proposing the next numeric patient id, adding
 * under a trimmed id with a duplicate check, loading and updating a patient, checking for studies
 * and removing a patient. insertIds seeds bare patients under chosen ids. row reads chosen columns
 * of one patient straight from the table, so stored values are checked without going through the
 * code under test.
 */
#include "platform/DateText.h"
#include "refdata/ops/PatientStore.h"
#include "support/DbFixture.h"

using namespace patientstore;

namespace {

class PatientStoreTest : public DbFixture {
protected:
    void insertIds(const QStringList& ids)
    {
        for (const QString& id : ids)
            dbrows::insertPatient(db(), {id, "DOE", "JO", "X", QDate(1970, 1, 2)});
    }
    // Returns an empty list when no patient has that id, so a comparison against expected values
    // then fails instead of indexing a missing row.
    QVariantList row(const QString& id, const QString& columns)
    {
        const platform::SqlResult r =
            db().query("SELECT " + columns + " FROM pacs.tblPatient WHERE patient_id = ?", {id});
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        return r.empty() ? QVariantList() : r.rows[0];
    }
};

}

TEST_P(PatientStoreTest, TheNextIdIsOneAboveTheLargestNumberAmongTheIds)
{
    // Each case lists the ids already stored and the id nextPatientId must propose.
    const struct {
        QStringList ids;
        QString next;
    } cases[] = {
        {{}, "1"},
        {{"9", "10"}, "11"},        // text order would put "9" on top
        {{"9", "10", "A12"}, "11"}, // an id with letters is no number
        {{"A12", "B7"}, "1"},
        {{"007", "12X", " 8 "}, "9"}, // blanks around a number are no letters; leading zeros count for nothing
        {{"99", "-100", "1.5e3"}, "100"},
        {{"999999999"}, "1000000000"},
    };
    // The table is emptied before each case so only that case's ids count. Only ids that read
    // wholly as a non-negative integer, blanks around it allowed, are numbers: -100 and 1.5e3 are
    // not, so 99 leads to 100, and with no number at all the answer is 1.
    for (const auto& c : cases) {
        ASSERT_TRUE(db().exec("DELETE FROM pacs.tblPatient").ok());
        insertIds(c.ids);
        const NextId next = nextPatientId(db());
        EXPECT_EQ(next.error, "") << c.ids.join(',').toStdString();
        EXPECT_EQ(next.id, c.next) << c.ids.join(',').toStdString();
    }
}

TEST_P(PatientStoreTest, AnIdLongerThanTheBoxTakesIsNeverProposed)
{
    // 999999999 above still yields the ten-character 1000000000, but 9999999999 would yield eleven
    // characters, so no id is proposed and the error quotes the value.
    insertIds({"9999999999"});
    const NextId next = nextPatientId(db());
    EXPECT_EQ(next.id, "");
    EXPECT_TRUE(next.error.contains("10000000000")) << next.error.toStdString();
}

TEST_P(PatientStoreTest, AddStoresTheTrimmedIdAndRefusesOneTaken)
{
    // The id is stored as 7 after trimming, and every spaced variant below is refused as the same
    // id; by_created takes the employee passed to add.
    const Patient ann {"  7 ", "SMITH", "ANN", "B", QDate(1970, 1, 2), "F"};
    ASSERT_EQ(add(db(), ann, "1001").outcome, Added::Outcome::Added);
    EXPECT_EQ(row("7", "name_last, name_first, name_middle, sex_type, by_created"),
        (QVariantList {"SMITH", "ANN", "B", "F", "1001"}));
    EXPECT_EQ(datetext::fromValue(row("7", "date_birth").value(0)), QDate(1970, 1, 2));

    for (const QString& same : {"7", " 7", "7  "}) {
        Patient again = ann;
        again.patientId = same;
        EXPECT_EQ(add(db(), again, "1002").outcome, Added::Outcome::Duplicate) << same.toStdString();
    }
    // The refused adds left the creator at 1001, so a duplicate writes nothing.
    EXPECT_EQ(row("7", "by_created"), QVariantList {"1001"});
}

TEST_P(PatientStoreTest, ABirthDateLeftOutIsStoredAsNoneAndReadBackAsNone)
{
    // An invalid QDate is written as NULL and loads back as an invalid date, not as some default
    // day.
    ASSERT_EQ(add(db(), {"8", "NOBIRTH", "A", "B", QDate(), "M"}, "1001").outcome, Added::Outcome::Added);
    EXPECT_TRUE(row("8", "date_birth").value(0).isNull());
    const Loaded loaded = load(db(), "8");
    ASSERT_TRUE(loaded.found);
    EXPECT_FALSE(loaded.patient.birth.isValid());
}

TEST_P(PatientStoreTest, UpdateKeepsTheIdAndWhoCreatedTheRow)
{
    ASSERT_EQ(add(db(), {"5", "SMITH", "ANN", "B", QDate(1970, 1, 2), "F"}, "1001").outcome, Added::Outcome::Added);
    // update returns an empty string on success and gets a new employee and update date; the id
    // and by_created must survive it.
    ASSERT_EQ(update(db(), {"5", "SMYTHE", "ANNA", "C", QDate(1971, 2, 3), "M"}, "1002", QDate(2024, 5, 6)), "");

    // load trims the id as well, so " 5 " finds patient 5.
    const Loaded loaded = load(db(), " 5 ");
    ASSERT_TRUE(loaded.found);
    EXPECT_EQ(loaded.patient.patientId, "5");
    EXPECT_EQ(loaded.patient.last, "SMYTHE");
    EXPECT_EQ(loaded.patient.first, "ANNA");
    EXPECT_EQ(loaded.patient.middle, "C");
    EXPECT_EQ(loaded.patient.birth, QDate(1971, 2, 3));
    EXPECT_EQ(loaded.patient.sex, "M");
    EXPECT_EQ(row("5", "by_created, by_updated"), (QVariantList {"1001", "1002"}));
    EXPECT_EQ(datetext::fromValue(row("5", "date_updated").value(0)), QDate(2024, 5, 6));
    EXPECT_FALSE(load(db(), "6").found);
}

TEST_P(PatientStoreTest, APatientWithAStudyHasStudiesAndOneRemovedIsGone)
{
    insertIds({"1", "2"});
    // A transaction row for patient 1 is what makes hasStudies true; patient 2 has none and its
    // removal leaves patient 1 in place.
    dbrows::insertTransaction(db(), {"100", "1"});
    EXPECT_TRUE(hasStudies(db(), "1").found);
    EXPECT_FALSE(hasStudies(db(), "2").found);
    EXPECT_EQ(remove(db(), "2"), "");
    EXPECT_FALSE(exists(db(), "2").found);
    EXPECT_TRUE(exists(db(), "1").found);
}

TV_DB_TEST_SUITE(PatientStoreTest);
