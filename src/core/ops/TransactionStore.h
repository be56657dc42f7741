#pragma once

#include <QString>
#include <optional>

namespace platform {
class Database;
}

// One row of pacs.tblTransaction, each value as the study editor's box shows it.
struct TransactionRow {
    QString trans_no;
    QString patient_id;
    QString hospnum;
    QString RevenueID;
    QString file_no;
    QString exam_id;
    QString refdoc_id;
    QString radiologist_id;
    QString technologist_id;
    QString by_trans;
    QString date_trans;
    QString StudyUID;
    QString interpretation;
    QString by_interpret;
    QString date_interpret;
};

// The study rows and the accession counter that several workstations share.
class TransactionStore {
public:
    explicit TransactionStore(platform::Database& db) : m_db(db) {}

    struct Found {
        QString error;
        std::optional<TransactionRow> row;
    };
    Found find(const QString& transNo);

    struct Saved {
        QString error;
        // The accession number's row holds another study (another Study UID): it was left as it was.
        bool otherStudy = false;
        bool ok() const { return error.isEmpty() && !otherStudy; }
    };
    // Inserts the study, or rewrites the twelve study columns of the row that has its accession number when
    // that row is the same study. The order date is read from its text as a date; a time of day after it is
    // passed over.
    Saved save(const TransactionRow& row);

    // Why a value of the row would not fit its column, naming the field as the study editor shows it; "" when
    // every value fits. Nothing is ever shortened to fit.
    static QString tooLongForItsColumn(const TransactionRow& row);

    struct Drawn {
        QString error;
        // The counter already gave out the largest number it can hold; nothing was changed.
        bool exhausted = false;
        QString number;
    };
    // Draws the next accession number. Reading and raising the counter is one locked step, so two
    // workstations drawing at once never get the same number.
    Drawn nextTransNo();

    static constexpr int kLargestTransNo = 32767;

private:
    platform::Database& m_db;
};
