#pragma once

#include "platform/StorageScu.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <memory>
#include <optional>
#include <string>

class DcmDataset;

// How the storage send reads its items: first only what the association must propose, then each item whole,
// checked, just before it goes out.
namespace platform::storeitems {

// What the first reading of an item tells: enough to propose its presentation context.
struct Scanned {
    bool readable = false;
    std::string sopClass;
    std::string sopInstance;
    E_TransferSyntax syntax = EXS_Unknown;
};

// What the association must propose for an item. A file's header says it, so its data set is read here only when
// the header does not; the send reads the data set later and sends it by what the data set itself says.
// Unreadable, and why in result, when the item cannot be proposed.
Scanned scan(const StoreItem& item, StoreItemResult& result);

// An item read whole and checked, ready to go out: the send's own data set (a file's, or a copy of an in-memory
// item), which it may convert, and what the data set says of itself.
struct Ready {
    std::unique_ptr<DcmDataset> dataset;
    Scanned own;
};

// Reads an item and checks it (a deflated data set is refused unread, pixels must match their description);
// nothing, and why in result, when it cannot go out.
std::optional<Ready> prepare(const StoreItem& item, StoreItemResult& result);

}
