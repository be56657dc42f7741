#pragma once

#include "platform/DicomNode.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace platform {

// What the worklist window's query boxes hold.
struct WorklistQuery {
    QString patientName; // a prefix: "*" is appended, so an empty box matches every name
    QString patientId;
    QDate studyDate; // null for any date
    QString modality;
    QString accessionNumber;
    QString branchCode; // matched against the Institution Name
};

// One answer, in the values of the worklist grid's columns. Dates are in the program's one date form (a value
// that is no valid DICOM date is kept as it came).
struct WorklistItem {
    QString accessionNumber;      // (0008,0050)
    QString patientId;            // (0010,0020)
    QString patientName;          // (0010,0010), components joined by "^"
    QString sex;                  // (0010,0040)
    QString birthDate;            // (0010,0030)
    QString referringPhysician;   // (0008,0090)
    QString modality;             // (0008,0060) of the answer, else of its first scheduled procedure step
    QString procedureCode;        // (0040,1001) Requested Procedure ID
    QString procedureDescription; // (0032,1060)
    QString date;                 // (0008,0020) of the answer, else the step's start date (0040,0002)

    // The twelve columns of the grid in order; Remarks and the hidden last column are empty.
    QStringList columns() const;
};

struct WorklistResult {
    QString error; // the query could not run or ended early; items holds the answers received before
    std::vector<WorklistItem> items;
    QStringList notes; // for the log: what the node sent that was read by common practice rather than the rules
};

// Modality Worklist C-FIND client. The typed modality and date match inside the Scheduled Procedure Step
// Sequence; at the top level Modality and Study Date are asked for as return keys. Blocking: call from one
// thread; the answer callback runs on it once per answer as it arrives (a window may let its events run there).
class WorklistScu {
public:
    using AnswerCallback = std::function<void(const WorklistItem& item)>;

    explicit WorklistScu(DicomNode node, DicomTimeouts timeouts = {});

    WorklistResult find(const WorklistQuery& query, const AnswerCallback& onAnswer = {});

private:
    DicomNode m_node;
    DicomTimeouts m_timeouts;
};

}
