#pragma once

#include "core/ops/DicomOptions.h"
#include "platform/WorklistScu.h"

#include <QStringList>
#include <QVector>
#include <functional>

class Log;

// The modality worklist search of the worklist window.
namespace worklist {

// The worklist node of the options, asked under the station's own calling AE title whatever the options say.
platform::DicomNode node(const DicomOptions& options);

struct Found {
    QString error; // the search could not run or ended early; rows holds the answers received before
    QVector<QStringList> rows;
};

// Asks the node for the scheduled procedures that match the query. Each answer goes to onRow as a row of the grid
// (see WorklistRow.h) as it arrives; what the node sent that was read by common practice goes to the log.
Found search(const platform::DicomNode& node, const platform::WorklistQuery& query, Log& log,
    const std::function<void(const QStringList& row)>& onRow = {});

}
