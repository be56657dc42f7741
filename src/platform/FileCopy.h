#pragma once

#include <QString>

namespace platform {

// How copying a file under a new name ended.
struct CopyOutcome {
    enum class Kind { Copied, TargetExists, Failed } kind = Kind::Copied;
    // With Failed: why, and the path it concerns.
    QString error;
};

// Copies source to target, which must not exist yet. The copy appears under its name only once it is complete,
// so an interrupted or failed copy never leaves a partial file behind, and an existing target is never replaced
// (TargetExists). On Linux the kernel copies into an unnamed file that is then linked into place; elsewhere, or
// where the file system cannot hold unnamed files (many network shares), a hidden temporary name is renamed.
CopyOutcome copyToNewFile(const QString& source, const QString& target);
// The portable way of the same: a hidden temporary name in the target's folder, renamed once complete.
CopyOutcome copyThroughTemporaryName(const QString& source, const QString& target);

}
