#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace platform {

// A drive a disc can be burned to.
struct BurnDrive {
    QString address; // libburn's drive address ("/dev/sr0")
    QString name;    // vendor and product as the drive tells them
};

struct DriveScan {
    std::vector<BurnDrive> drives;
    QString error;
};

// Every optical drive of the machine. Blocking: asking each drive takes up to seconds.
DriveScan scanOpticalDrives();
// The drive address that writes a disc image into the regular file at path.
QString imageFileDriveAddress(const QString& path);

// One file of the disc: its name there and the absolute path it is read from while the disc is written.
struct DiscFile {
    QString sourcePath;
    QString name;
};

// The disc: an ISO 9660 image with Rock Ridge and Joliet names, one folder in its root holding the files.
struct DiscLayout {
    QString volumeId;
    QString folderName;
    std::vector<DiscFile> files;
};

struct DiscImageData;

// The image's tree, built from a layout with each source file looked at once; the bytes are produced only while
// the image is written, straight from the source files (no copy of the image is made).
class DiscImage {
public:
    // An image, or nothing and why not (a source that is not there, a name the image cannot hold).
    static std::unique_ptr<DiscImage> build(const DiscLayout& layout, QString* error);
    ~DiscImage();
    DiscImage(const DiscImage&) = delete;
    DiscImage& operator=(const DiscImage&) = delete;

    int fileCount() const;

private:
    explicit DiscImage(std::unique_ptr<DiscImageData> data);
    std::unique_ptr<DiscImageData> m_data;
    friend struct DiscBurnData;
};

// How a burn ended; the numbers are the status codes the burn window reports.
enum class BurnStatus {
    Succeeded = 0,
    DriveUnusable = 2, // the drive could not be opened or cannot write this disc
    Failed = 3,        // the drive did not write well, or a file could not be read
    MediaUnusable = 4, // no disc, or a disc that is not blank
    Aborted = 6,
};

// Something that happened during a burn, in the order it happened.
struct BurnEvent {
    enum class Kind {
        Message,       // a line of libburn or libisofs
        Phase,         // the drive entered the phase text names
        MediaReady,    // a blank disc is in the drive
        MediaNotBlank, // the disc holds data already (it is not erased)
        NoMedia,
        ImageRemoved, // the incomplete image file text was deleted
    } kind;
    QString text;
};

struct BurnPoll {
    std::vector<BurnEvent> events; // since the previous poll
    int percent = 0;
    bool finished = false;
    BurnStatus status = BurnStatus::Succeeded; // once finished
};

struct DiscBurnData;

// One disc written to one drive. Creating it opens the drive, checks its disc and starts the writing, which runs on
// libburn's and libisofs' own threads; a burn that cannot start is finished at once with its status and events.
// Success is the drive's "wrote well" with no message of MISHAP or worse: libisofs aborts the image at MISHAP, so a
// source that cannot be read fails the burn rather than being written as zeros. A burn to an image file that does
// not end well deletes that file. An image file that exists is written over: ask the user first.
//
// Thread rules. Create, poll, abort and destroy a burn on one thread (the user-interface thread, polling on a
// timer); nothing calls back. The libraries' message queue is the process's: one burn at a time, a second one
// finishes at once as DriveUnusable. Creating blocks while the drive is opened (seconds for an optical drive).
// Destroying a running burn aborts it and waits until the drive is released.
class DiscBurn {
public:
    DiscBurn(const QString& driveAddress, std::unique_ptr<DiscImage> image);
    ~DiscBurn();
    DiscBurn(const DiscBurn&) = delete;
    DiscBurn& operator=(const DiscBurn&) = delete;

    BurnPoll poll();
    // Cancels the writing; the next polls report it ending as Aborted.
    void abort();
    bool finished() const;

private:
    std::unique_ptr<DiscBurnData> m_data;
};

}
