#pragma once

#include "platform/Database.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// Each test gets a fresh, empty database with the schema: SQLite files in a temporary folder, or a database of
// its own on the PostgreSQL server that scripts/test starts (TALVINOREX_TEST_PG_HOST, _PORT, _USER), created
// before the test and dropped after it.
//
//   class StudyListTest : public DbFixture {};
//   TEST_P(StudyListTest, ...) { db().query(...); }
//   TV_DB_TEST_SUITE(StudyListTest);
class DbFixture : public ::testing::TestWithParam<platform::DbConfig::Kind> {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::Database& db() { return *m_db; }
    bool isPostgres() const { return GetParam() == platform::DbConfig::Kind::Postgres; }
    // Where this test's database lives; another connection to it opens with Database::open(config(), ...).
    const platform::DbConfig& config() const { return m_config; }

private:
    platform::DbConfig m_config;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<platform::Database> m_db;
};

std::string dbKindName(const ::testing::TestParamInfo<platform::DbConfig::Kind>& info);
namespace platform {
void PrintTo(DbConfig::Kind kind, std::ostream* os);
}

#define TV_DB_TEST_SUITE(Suite)                                                                                   \
    INSTANTIATE_TEST_SUITE_P(Db, Suite,                                                                          \
                             ::testing::Values(platform::DbConfig::Kind::Sqlite, platform::DbConfig::Kind::Postgres), \
                             dbKindName)

// Rows for tests. Each helper fails the running test when the insert is refused.
namespace dbrows {

struct Patient {
    QString patientId;
    QString last;
    QString first;
    QString middle;
    QDate birth;
    QString sex = QStringLiteral("F");
};
void insertPatient(platform::Database& db, const Patient& p);

// A hospital master record (patient_data.tbMaster).
struct MasterPatient {
    QString hospNum;
    QString idNum;
    QString last;
    QString first;
    QString middle;
    QDate birth;
    QString sex = QStringLiteral("F");
};
void insertMasterPatient(platform::Database& db, const MasterPatient& p);

void insertExam(platform::Database& db, const QString& examId, const QString& name, const QString& modality);

struct Transaction {
    QString transNo;
    QString patientId;
    QString hospNum;
    QString modality = QStringLiteral("US");
    QString examId;
    QDate date = QDate::currentDate();
    QString fileNo;
    std::optional<QString> interpretation;  // none: the result is pending
};
// Returns the new row's trans_id.
qlonglong insertTransaction(platform::Database& db, const Transaction& t);

}
