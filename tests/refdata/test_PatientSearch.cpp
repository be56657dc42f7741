/*
 * Checks patientsearch::search against three registers: the local patient table, admitted
 * in-patients and open out-patient visits from the master file. The fixture seeds a small set of
 * each. The column helper runs one search and gathers one cell from every returned row, so most
 * tests compare lists of last names or hospital numbers. The cases settle how each source matches
 * the typed text (prefix or substring), how case and typed LIKE wildcard characters are treated,
 * the column layout of a row and the order rows come back in.
 */
#include "refdata/ops/PatientSearch.h"
#include "support/Dates.h"
#include "support/DbFixture.h"

using patientsearch::Source;

namespace {

class PatientSearchTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // When the base SetUp already failed fatally there is no usable database to seed, so stop
        // instead of piling further failures on top.
        if (HasFatalFailure())
            return;
        // GOLDSMITH contains SMITH without beginning with it, and SMI_TH holds a literal
        // underscore, so a search for SMI_ can tell a plain underscore from a one-character
        // wildcard.
        dbrows::insertPatient(db(), {"10", "SMITH", "ANN", "B", QDate(1970, 1, 2), "F"});
        dbrows::insertPatient(db(), {"11", "GOLDSMITH", "BEN", "", QDate(), "M"});
        dbrows::insertPatient(db(), {"12", "SMI_TH", "CY", "", QDate(1990, 12, 31), "M"});

        // Master rows put a hospital number and an R number before the names; H4 has no last name
        // at all.
        dbrows::insertMasterPatient(db(), {"H1", "R1", "SMITH", "ANN", "B", QDate(1970, 1, 2), "F"});
        dbrows::insertMasterPatient(db(), {"H2", "R2", "GOLDSMITH", "BEN", "", QDate(1960, 6, 7), "M"});
        dbrows::insertMasterPatient(db(), {"H3", "R3", "SMITHERS", "CAL", "", QDate(1950, 3, 4), "M"});
        dbrows::insertMasterPatient(db(), {"H4", "R4", QString(), "NONAME", "", QDate(), "M"});
        // A null DcrDate means still admitted, so H3 is the only discharged patient.
        admit("H1", QVariant());
        admit("H2", QVariant());
        admit("H3", QDateTime(QDate(2024, 1, 5), QTime(9, 0))); // discharged
        admit("H4", QVariant());
        // A null BillingDate means the visit is open, so H1's billed visit drops out of the
        // out-patient source while H3, though discharged, still has an open visit.
        visit("H3", QVariant());
        visit("H1", QDateTime(QDate(2024, 2, 1), QTime(10, 0))); // billed
        visit("H2", QVariant());
    }
    void admit(const QString& hospNum, const QVariant& discharged)
    {
        ASSERT_TRUE(db().exec("INSERT INTO patient_data.tbPatient (HospNum, AdmDate, RoomID, DcrDate) "
                              "VALUES (?, ?, ?, ?)",
                            {hospNum, QDateTime(QDate(2024, 1, 1), QTime(8, 0)), "12A", discharged})
                        .ok());
    }
    void visit(const QString& hospNum, const QVariant& billed)
    {
        ASSERT_TRUE(db().exec("INSERT INTO patient_data.tbOutPatient (HospNum, AdmDate, BillingDate) "
                              "VALUES (?, ?, ?)",
                            {hospNum, QDateTime(QDate(2024, 1, 1), QTime(8, 0)), billed})
                        .ok());
    }
    // Fails the test on a non-empty error but still returns what came back, taking cell c of each
    // row; QStringList::value gives an empty string for a row with fewer than c+1 cells.
    QStringList column(Source source, const QString& text, int c)
    {
        const patientsearch::Result r = patientsearch::search(db(), source, text);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        QStringList values;
        for (const QStringList& row : r.rows)
            values << row.value(c);
        return values;
    }
};

TEST_P(PatientSearchTest, LocalRegisterFindsLastNamesBeginningWithTheText)
{
    // Prefix matching returns SMITH and SMI_TH in no asserted order, hence the sort; GOLDSMITH is
    // left out because SMI only occurs inside it.
    QStringList found = column(Source::Local, "SMI", 2);
    found.sort();
    EXPECT_EQ(found, (QStringList {"SMITH", "SMI_TH"}));
    // Lower-case input still finds SMITH, but only SMITH, because smith is not a prefix of SMI_TH.
    EXPECT_EQ(column(Source::Local, "smith", 2), QStringList {"SMITH"});
    // Empty text matches all three local patients, and the test expects GOLDSMITH first,
    // consistent with ordering by last name.
    EXPECT_EQ(column(Source::Local, "", 2).size(), 3);
    EXPECT_EQ(column(Source::Local, "", 2).first(), "GOLDSMITH");
}

TEST_P(PatientSearchTest, TypedWildcardsMatchOnlyThemselves)
{
    // SMI_ finds SMI_TH but not SMITH, and a lone % finds nothing, so typed wildcard characters
    // are compared as plain characters.
    EXPECT_EQ(column(Source::Local, "SMI_", 2), QStringList {"SMI_TH"});
    EXPECT_TRUE(column(Source::Local, "%", 2).isEmpty());
}

TEST_P(PatientSearchTest, ALocalPatientGivesItsIdAsBothNumbersAndItsBirthDateAsMonthDayYear)
{
    const patientsearch::Result r = patientsearch::search(db(), Source::Local, "SMITH");
    ASSERT_EQ(r.rows.size(), 1);
    // A local row repeats the patient id in both number columns, where master rows give hospital
    // number and R number, and the birth date uses the same shownDate form as the window.
    EXPECT_EQ(r.rows[0], (QStringList {"10", "10", "SMITH", "ANN", "B", shownDate(1970, 1, 2), "F"}));
    // GOLDSMITH's missing birth date comes back as an empty cell rather than a placeholder date.
    EXPECT_EQ(column(Source::Local, "GOLD", 5), QStringList {""});
}

TEST_P(PatientSearchTest, InPatientsAreTheAdmittedWhoseLastNameContainsTheText)
{
    // GOLDSMITH qualifies because SMITH occurs inside it; H3 is discharged, and H4 with a null
    // last name is absent even for empty text.
    EXPECT_EQ(column(Source::InPatients, "SMITH", 0), (QStringList {"H2", "H1"}));
    EXPECT_EQ(column(Source::InPatients, "", 0), (QStringList {"H2", "H1"}));
    const patientsearch::Result r = patientsearch::search(db(), Source::InPatients, "SMITH");
    // Row 1 is H1, showing hospital number and R number in the first two columns.
    EXPECT_EQ(r.rows[1], (QStringList {"H1", "R1", "SMITH", "ANN", "B", shownDate(1970, 1, 2), "F"}));
}

TEST_P(PatientSearchTest, OutPatientsAreOpenVisitsWhoseLastNameBeginsWithTheText)
{
    // Only SMITHERS both begins with SMITH and has an open visit: H1 is billed and GOLDSMITH
    // merely contains SMITH.
    EXPECT_EQ(column(Source::OutPatients, "SMITH", 0), QStringList {"H3"});
    EXPECT_EQ(column(Source::OutPatients, "", 0), (QStringList {"H2", "H3"}));
}

TEST_P(PatientSearchTest, LettersBeyondAsciiMatchInEitherCase)
{
    // Adds Ñ inside and at the start of a last name, accented first names and a lower-case ß.
    dbrows::insertPatient(db(), {"20", "DELA PEÑA", "JOSÉ", "", QDate(1980, 5, 1), "M"});
    dbrows::insertPatient(db(), {"21", "ÑAÑEZ", "ÉLODIE", "", QDate(1985, 6, 2), "F"});
    dbrows::insertPatient(db(), {"22", "straße", "UWE", "", QDate(1975, 7, 3), "M"});
    dbrows::insertMasterPatient(db(), {"H20", "R20", "DELA PEÑA", "JOSÉ", "", QDate(1980, 5, 1), "M"});
    admit("H20", QVariant());
    visit("H20", QVariant());

    // Each case holds the source, the typed UTF-8 text and the last names expected in column 2.
    const struct {
        Source source;
        const char* typed;
        QStringList found;
    } cases[] = {
        {Source::Local, "dela peñ", {"DELA PEÑA"}},
        {Source::Local, "DELA PEÑ", {"DELA PEÑA"}},
        {Source::Local, "Dela Peña", {"DELA PEÑA"}},
        {Source::Local, "ñañ", {"ÑAÑEZ"}},
        {Source::Local, "ÑAÑEZ", {"ÑAÑEZ"}},
        {Source::Local, "STRASSE", {}},
        {Source::Local, "STRAẞE", {"straße"}},
        {Source::Local, "dela pen", {}},
        {Source::InPatients, "peñ", {"DELA PEÑA"}},
        {Source::InPatients, "A PEÑA", {"DELA PEÑA"}},
        {Source::OutPatients, "dela peña", {"DELA PEÑA"}},
        {Source::OutPatients, "peña", {}},
    };
    // Case folding covers Ñ/ñ and mixed case but maps one character to one, so STRASSE misses
    // straße while STRAẞE finds it, and a plain n never matches Ñ. In-patients match anywhere in
    // the name (A PEÑA), out-patients only at the start, so peña finds nothing there.
    for (const auto& c : cases)
        EXPECT_EQ(column(c.source, QString::fromUtf8(c.typed), 2), c.found) << c.typed;
}

TV_DB_TEST_SUITE(PatientSearchTest);

}
