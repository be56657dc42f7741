/*
 * Checks that a shown name is built from last, first and middle parts by dropping each empty or
 * blank part together with its separator. The pure displayName function and the doctor and
 * technologist database lookups are driven by the same table of cases. orNull stores empty parts
 * as NULL, so the lookups must give the same form for NULL columns that displayName gives for
 * empty strings.
 */
#include "core/ops/StudyLookups.h"
#include "support/DbFixture.h"

#include <QVariant>

namespace {

struct NameCase {
    const char* last;
    const char* first;
    const char* middle;
    const char* shown;
};

// Name parts and the form they are shown in; in the tables an empty part is stored as NULL.
const NameCase kNames[] = {
    {"HOUSE", "GREGORY", "M", "HOUSE, GREGORY M"},
    {"HOUSE", "GREGORY", "", "HOUSE, GREGORY"},
    {"HOUSE", "", "M", "HOUSE, M"},
    {"HOUSE", "", "", "HOUSE"},
    {"", "GREGORY", "M", "GREGORY M"},
    {"", "GREGORY", "", "GREGORY"},
    {"", "", "M", "M"},
    {"", "", "", ""},
    {" HOUSE ", "  GREGORY", "M  ", "HOUSE, GREGORY M"},
    {"HOUSE", " ", " ", "HOUSE"},
    {"O'NEIL", "SEÁN", "", "O'NEIL, SEÁN"},
};

// Only a string with no characters becomes NULL, so parts like " " are stored as blank text and
// test trimming in the lookups.
QVariant orNull(const char* part)
{
    return *part ? QVariant(QString::fromUtf8(part)) : QVariant();
}

// An empty subclass that gives the database suite its own name for TEST_P and TV_DB_TEST_SUITE.
class PersonNames : public DbFixture { };

}

TEST(DisplayName, LeavesOutMissingPartsWithTheirSeparators)
{
    for (const NameCase& c : kNames)
        EXPECT_EQ(
            lookups::displayName(QString::fromUtf8(c.last), QString::fromUtf8(c.first), QString::fromUtf8(c.middle)),
            QString::fromUtf8(c.shown))
            << "[" << c.last << "|" << c.first << "|" << c.middle << "]";
}

TEST_P(PersonNames, DoctorsAndTechnologistsWithNullPartsShowTheCleanForm)
{
    int code = 0;
    for (const NameCase& c : kNames) {
        // Ids run 1, 2, 3… so each case gets its own row, with the same id in both tables.
        const QString id = QString::number(++code);
        ASSERT_TRUE(db().exec("INSERT INTO build_file.tbcoDoctor (DoctorID, LastName, FirstName, MiddleName) "
                              "VALUES (?, ?, ?, ?)",
                            {id, orNull(c.last), orNull(c.first), orNull(c.middle)})
                        .ok());
        ASSERT_TRUE(db().exec("INSERT INTO pacs.tblTechnologist (technologist_id, name_last, name_first, "
                              "name_middle) VALUES (?, ?, ?, ?)",
                            {id, orNull(c.last), orNull(c.first), orNull(c.middle)})
                        .ok());
        // All cases run inside one test, so the expected form is attached to any failure to show
        // which case broke.
        SCOPED_TRACE(c.shown);
        const lookups::Name doctor = lookups::doctor(db(), id);
        EXPECT_TRUE(doctor.found) << doctor.error.toStdString();
        EXPECT_EQ(doctor.name, QString::fromUtf8(c.shown));
        EXPECT_EQ(lookups::technologist(db(), id).name, QString::fromUtf8(c.shown));
    }
}

TV_DB_TEST_SUITE(PersonNames);
