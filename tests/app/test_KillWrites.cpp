// Each write path is killed (SIGKILL) at random moments in a child process; afterwards every transaction is whole
// and everything the child was told was saved is there.

#include "platform/Database.h"
#include "refdata/ops/WorklistAccept.h"
#include "support/Dates.h"
#include "support/KillRounds.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const unsigned kSeed = 20261215;

std::unique_ptr<platform::Database> openStation(const QString& folder)
{
    QString error;
    platform::DbConfig config;
    config.folder = folder;
    auto db = platform::Database::open(config, &error);
    if (!db)
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(folder), qPrintable(error));
    return db;
}

// The numbers after a one-letter prefix that a column holds.
QSet<int> numbersIn(platform::Database& db, const QString& column, const QString& table)
{
    const platform::SqlResult r = db.query(QStringLiteral("SELECT %1 AS id FROM %2").arg(column, table));
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    QSet<int> numbers;
    for (int i = 0; i < r.rows.size(); ++i)
        numbers.insert(r.text(i, "id").mid(1).toInt());
    return numbers;
}

int largest(const QSet<int>& numbers)
{
    return numbers.isEmpty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
}

}

// The worklist hand-over writes the patient and the exam into one file and the doctor into another.
TEST(KillChild, DISABLED_WorklistHandOver)
{
    const auto db = openStation(killChildFolder());
    ASSERT_TRUE(db);
    int n = std::max(largest(numbersIn(*db, "patient_id", "pacs.tblPatient")),
                     largest(numbersIn(*db, "DoctorID", "build_file.tbcoDoctor")));
    killChildReady();
    for (;;) {
        const QString id = QString::number(++n);
        const QStringList row = {"A" + id, "P" + id, "DOE^JANE", "F", shownDate(1980, 3, 14), "D" + id + "^HOUSE^GREG",
            "US", "E" + id, "ABDOMEN", shownDate(2005, 12, 25), "", ""};
        const worklist::Accepted a =
            worklist::accept(*db, row, {"P" + id, "DOE", "JANE", "", shownDate(1980, 3, 14), "F"}, "1001");
        if (!a.ok())
            std::fprintf(stderr, "hand-over refused: %s\n", qPrintable(a.message));
        else
            killChildSaved(id);
    }
}

TEST(KillWrites, AWorklistHandOverSpanningTwoFilesIsWholeOrAbsent)
{
    QTemporaryDir folder;
    runKillRounds("KillChild.DISABLED_WorklistHandOver", folder.path(), 30, kSeed, [&](const QStringList& reported) {
        const auto db = openStation(folder.path());
        ASSERT_TRUE(db);
        const QSet<int> patients = numbersIn(*db, "patient_id", "pacs.tblPatient");
        ASSERT_EQ(patients, numbersIn(*db, "exam_id", "pacs.tblExam"));
        ASSERT_EQ(patients, numbersIn(*db, "DoctorID", "build_file.tbcoDoctor"));
        for (const QString& id : reported)
            ASSERT_TRUE(patients.contains(id.toInt())) << "reported saved, then lost: " << id.toStdString();
    });
}
