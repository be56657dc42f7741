#pragma once

#include "platform/DicomNode.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class DcmDataset;

namespace platform {

class DicomImage;

// One object to store: a DICOM file, or an image held in memory (a converted picture, a viewer's image) that the
// caller keeps alive and unchanged while the send runs.
struct StoreItem {
    QString path;
    // An in-memory item is never changed: a copy of it goes out, without its directory record attributes (group
    // 0004), in the syntax it was saved in, or decoded for a node that refuses that syntax.
    const DcmDataset* dataset = nullptr;
    QString label;  // names an in-memory image in the results
    // The in-memory item's Specific Character Set was only declared when its file was read: it goes out without
    // it while its texts are still all ASCII.
    bool characterSetAddedOnRead = false;

    static StoreItem file(const QString& path) { return {path, nullptr, path}; }
    static StoreItem memory(const DcmDataset& dataset, const QString& label) { return {{}, &dataset, label}; }
    // An image of the viewer or a converted picture; its header is completed first (missing UIDs generated and
    // kept in it).
    static StoreItem image(DicomImage& image, const QString& label);
};

enum class StoreOutcome {
    Stored,      // the node answered success or one of the storage warnings
    Failed,      // the node answered a failure status
    Unreadable,  // the file could not be read (or is no DICOM object); nothing was sent
    NotSent,     // no association, no accepted transfer syntax, or the association ended before it
};

struct StoreItemResult {
    QString name;            // the path, or the label of an in-memory image
    QString sopInstanceUid;  // when it could be read
    StoreOutcome outcome = StoreOutcome::NotSent;
    quint16 status = 0;      // the node's C-STORE status, when it answered
    QString description;     // why it was not stored, or the warning it was stored with

    bool stored() const { return outcome == StoreOutcome::Stored; }
};

struct StoreResult {
    QString error;  // the association could not be opened or broke; the items say which were stored before
    std::vector<StoreItemResult> items;

    int storedCount() const;
    int failedCount() const { return static_cast<int>(items.size()) - storedCount(); }
    bool allStored() const { return error.isEmpty() && failedCount() == 0; }
};

// C-STORE client for a storage node. One send proposes, per SOP class found in the items, the transfer syntax each
// item was saved in and the uncompressed ones, on one association; an item whose compressed syntax the node
// refuses is decompressed (JPEG, JPEG-LS, RLE) and sent uncompressed. A file's SOP class and syntax for the
// proposal are read from its file header (from its data set when it has none); the file goes out as its data set
// says, so one whose data set names a class the node did not accept is skipped with that reason. Each item is
// checked against the accepted contexts (and its pixels against their description) before any of it is sent, and
// skipped with its reason when it cannot go out; the next item is read and checked while the node stores one. A
// failure of one item does not stop the others unless the send is told to stop at the first item not stored (the
// rest are then not sent); an association lost mid-send is opened again once for the rest, unless the node stopped
// answering or taking data for the DIMSE timeout.
// Blocking: call from one thread; the progress callback runs on it after each item's outcome is known.
class StorageScu {
public:
    using Progress = std::function<void(int index, const StoreItemResult& result)>;
    enum class AfterFailure { Continue, Stop };

    explicit StorageScu(DicomNode node, DicomTimeouts timeouts = {});

    StoreResult send(const std::vector<StoreItem>& items, const Progress& progress = {},
        AfterFailure afterFailure = AfterFailure::Continue);
    StoreResult send(const QStringList& files, const Progress& progress = {});

    // The node's status is a success for storage: 0x0000 and the warnings 0xB000, 0xB006 and 0xB007.
    static bool isStoredStatus(quint16 status);

private:
    DicomNode m_node;
    DicomTimeouts m_timeouts;
};

}
