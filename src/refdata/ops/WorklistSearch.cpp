/*
 * Runs a modality worklist query through platform::WorklistScu. Each answer is collected as a grid
 * row and also passed to the optional callback as it arrives. The query's notes are then logged,
 * and the rows are returned with any error.
 */
#include "refdata/ops/WorklistSearch.h"

#include "core/ops/Log.h"

namespace worklist {

namespace {
const QString kCallingAe = QStringLiteral("TEVRAN");
}

platform::DicomNode node(const DicomOptions& options)
{
    return {options.worklistNode, options.worklistPort, kCallingAe, options.worklistAE};
}

Found search(const platform::DicomNode& node, const platform::WorklistQuery& query, Log& log,
    const std::function<void(const QStringList& row)>& onRow)
{
    Found found;
    const platform::WorklistResult result =
        platform::WorklistScu(node).find(query, [&](const platform::WorklistItem& item) {
            found.rows << item.columns();
            if (onRow)
                onRow(found.rows.last());
        });
    for (const QString& note : result.notes)
        log.LogMessage(note);
    found.error = result.error;
    return found;
}

}
