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
    Aborted = 6,       // by the user, during the wait for a disc or the writing
};

// Something that happened during a burn, in the order it happened.
struct BurnEvent {
    enum class Kind {
        Message,        // a line of libburn or libisofs, in their words
        Problem,        // why the burn cannot go on or did not end well, in the program's words
        Phase,          // the drive entered the phase text names
        WaitingForDisc, // the drive holds no blank disc: the burn waits for one
        StillWaiting,   // a reminder while the wait goes on
        DoneWaiting,    // the disc waited for came
        MediaReady,     // a blank disc is in the drive
        MediaNotBlank,  // the disc holds data already (it is not erased)
    } kind;
    QString text;
};

struct BurnPoll {
    std::vector<BurnEvent> events; // since the previous poll
    int percent = 0;
    bool finished = false;
    BurnStatus status = BurnStatus::Succeeded; // once finished
    qint64 bytesWritten = 0;                   // once finished: the whole image, or as far as the drive got
    qint64 writingMs = 0;                      // once finished: from the start of the writing to its end
};

// What a drive holds, as the burn sees it while it waits for a disc it can write.
enum class DiscState { Blank, NoDisc, NotBlank };

// The drive's disc as the burn's wait asks it. The burn's own asks libburn; a test stands in for a drive whose
// disc comes only later. Asked on the burn's thread.
class DriveMedia {
public:
    virtual ~DriveMedia() = default;
    // Looks at the drive afresh (up to seconds for an optical drive).
    virtual DiscState look() = 0;
    // The pause between two looks while waiting.
    virtual int lookEveryMs() const = 0;
};

// Looks while waiting before the wait line is said again.
constexpr int kLooksPerReminder = 10;

struct DiscBurnData;

// One disc written to one drive. Creating it opens the drive and checks its disc; with a blank one the writing
// starts at once and runs on libburn's and libisofs' own threads. An optical drive without a blank disc is waited
// on, looked at again at each poll that is due, until a blank disc comes or the burn is aborted; a disc with data
// is never erased. A burn that cannot start is finished at once with its status and events.
// Success is the drive's "wrote well" with no message of MISHAP or worse: libisofs aborts the image at MISHAP, so a
// source that cannot be read fails the burn rather than being written as zeros. An image file is written under a
// hidden partial name beside it and put in place only once written well, so a failure, an abort or a killed
// program leaves the file of that name as it was (the next start or burn removes the partial one).
//
// Thread rules. Create, poll, abort and destroy a burn on one thread (the user-interface thread, polling on a
// timer); nothing calls back. The libraries' message queue is the process's: one burn at a time, a second one
// finishes at once as DriveUnusable. Creating blocks while the drive is opened (seconds for an optical drive).
// Destroying a running burn aborts it and waits until the drive is released.
class DiscBurn {
public:
    // media stands in for the drive's own answer while waiting for a disc; nothing means libburn's.
    DiscBurn(const QString& driveAddress, std::unique_ptr<DiscImage> image, std::unique_ptr<DriveMedia> media = {});
    ~DiscBurn();
    DiscBurn(const DiscBurn&) = delete;
    DiscBurn& operator=(const DiscBurn&) = delete;

    BurnPoll poll();
    // Cancels the writing or the wait; the next polls report it ending as Aborted.
    void abort();
    bool finished() const;

private:
    std::unique_ptr<DiscBurnData> m_data;
};

}
