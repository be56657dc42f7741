/*
 * Builds disc images with libisofs and burns them with libburn, either to an optical drive or to
 * an image file through a "stdio:" address; it also lists the optical drives. DiscImage::build
 * puts every file of a layout into one folder of a new image. A DiscBurn claims a process-wide
 * busy flag, grabs the drive and looks at its media in the constructor, and the caller must then
 * keep calling poll. While no blank disc is in the drive, poll looks again at intervals; once
 * writing has begun, it reads progress until the drive goes idle. finish then releases the
 * libraries' objects, settles the final status and, for an image file, renames the partial file
 * into place. Events gather in DiscBurnData, and each poll hands them out and clears them.
 */
#include "platform/DiscBurn.h"

#include "platform/DurableFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstring>

// libisofs needs the fixed-width integers declared before it.
#include <cstdint>
#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

namespace platform {

namespace {

// Both libraries share one message queue, and libisofs gives up on the image at MISHAP. Set again before each use:
// another start of libisofs in the process makes a new queue.
void configureLibraries()
{
    burn::burn_set_messenger(iso_get_messenger());
    char queued[] = "NOTE";
    char printed[] = "NEVER";
    char prefix[] = "";
    // Messages of NOTE severity and above are queued, and none are printed by the library itself.
    burn::burn_msgs_set_severities(queued, printed, prefix);
    iso_set_abort_severity(const_cast<char*>("MISHAP"));
    // Names are handed over as UTF-8 whatever the locale.
    iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
}

bool librariesReady()
{
    // The libraries are started at most once per process; a failed start is not retried.
    // configureLibraries still runs on every call, for the reason given above it.
    static const bool started = iso_init() >= 0 && burn::burn_initialize();
    if (started)
        configureLibraries();
    return started;
}

// A severity name that libburn does not know leaves the rank at 0.
int severityRank(const char* name)
{
    int rank = 0;
    burn::burn_text_to_sev(const_cast<char*>(name), &rank, 0);
    return rank;
}

QString libraryError(int code)
{
    return QString::fromUtf8(iso_error_to_msg(code));
}

// Set by the DiscBurn that owns the libraries and cleared only by that burn's finish, so only one
// burn runs at a time.
bool busy = false;

// What the libraries said last, for a failure that has no other description.
QString lastLibraryWords()
{
    char minimum[] = "SORRY";
    char text[BURN_MSGS_MESSAGE_LEN] = {};
    char severity[80] = {};
    int code = 0;
    int osError = 0;
    QString last;
    while (burn::burn_msgs_obtain(minimum, &code, text, &osError, severity) == 1)
        last = QString::fromLocal8Bit(text).trimmed();
    return last;
}

}

DriveScan scanOpticalDrives()
{
    if (!librariesReady())
        return {{}, QStringLiteral("The burning library could not be started.")};
    burn::burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    // The thread of a burn that just ended leaves libburn a moment after the drive went idle (seconds on a busy
    // machine), and until then a scan is refused.
    int scanned = 0;
    // A result of 0 is retried every 10 ms without limit. A negative result is retried up to 500
    // times, 20 ms apart, which is about 10 seconds of pauses.
    for (int attempt = 0; attempt < 500; ++attempt) {
        while ((scanned = burn::burn_drive_scan(&infos, &count)) == 0)
            QThread::msleep(10);
        if (scanned > 0)
            break;
        QThread::msleep(20);
    }
    if (scanned < 0)
        return {{}, QStringLiteral("The optical drives could not be listed. ") + lastLibraryWords()};
    DriveScan scan;
    for (unsigned int i = 0; i < count; ++i) {
        char address[BURN_DRIVE_ADR_LEN] = {};
        // A drive without an address cannot be grabbed later, so it is left out.
        if (burn::burn_drive_get_adr(&infos[i], address) <= 0)
            continue;
        scan.drives.push_back({QString::fromLocal8Bit(address),
            QStringLiteral("%1 %2").arg(
                QString::fromLatin1(infos[i].vendor).trimmed(), QString::fromLatin1(infos[i].product).trimmed())});
    }
    // A drive libburn still knows stops the next scan; a burn opens its drive afresh by address.
    for (unsigned int i = 0; i < count; ++i)
        burn::burn_drive_info_forget(&infos[i], 0);
    burn::burn_drive_info_free(infos);
    return scan;
}

// DiscBurnData::start recognises this prefix and writes the image to a file at that path instead
// of a drive.
QString imageFileDriveAddress(const QString& path)
{
    return QStringLiteral("stdio:") + QFileInfo(path).absoluteFilePath();
}

// Holds one reference to the image, dropped on destruction, so a build that fails part way frees
// what it made. files counts the nodes added.
struct DiscImageData {
    IsoImage* image = nullptr;
    int files = 0;
    ~DiscImageData()
    {
        if (image)
            iso_image_unref(image);
    }
};

DiscImage::DiscImage(std::unique_ptr<DiscImageData> data) : m_data(std::move(data))
{
}
DiscImage::~DiscImage() = default;

int DiscImage::fileCount() const
{
    return m_data->files;
}

std::unique_ptr<DiscImage> DiscImage::build(const DiscLayout& layout, QString* error)
{
    if (!librariesReady()) {
        *error = QStringLiteral("The burning library could not be started.");
        return nullptr;
    }
    auto data = std::make_unique<DiscImageData>();
    if (const int result = iso_image_new(layout.volumeId.toUtf8().constData(), &data->image); result < 0) {
        *error = libraryError(result);
        return nullptr;
    }
    IsoDir* folder = nullptr;
    if (const int result =
            iso_tree_add_new_dir(iso_image_get_root(data->image), layout.folderName.toUtf8().constData(), &folder);
        result < 0) {
        *error = libraryError(result) + QStringLiteral(": ") + layout.folderName;
        return nullptr;
    }
    // Every file of the layout goes into the single folder made above, under its UTF-8 name.
    for (const DiscFile& file : layout.files) {
        // libisofs reads sources by absolute path only.
        const QByteArray source = QFile::encodeName(QFileInfo(file.sourcePath).absoluteFilePath());
        const int result =
            iso_tree_add_new_node(data->image, folder, file.name.toUtf8().constData(), source.constData(), nullptr);
        if (result < 0) {
            *error = libraryError(result) + QStringLiteral(": ") + file.sourcePath;
            return nullptr;
        }
        ++data->files;
    }
    return std::unique_ptr<DiscImage>(new DiscImage(std::move(data)));
}

namespace {

// What libburn sees in a drive it holds.
DiscState stateOf(burn::burn_disc_status status)
{
    switch (status) {
    case burn::BURN_DISC_BLANK:
        return DiscState::Blank;
    case burn::BURN_DISC_EMPTY:
    case burn::BURN_DISC_UNREADY:
        return DiscState::NoDisc;
    default:
        return DiscState::NotBlank;
    }
}

// The drive's own answer: libburn asked afresh after the first look, as a disc may have been put in meanwhile.
class LibburnMedia : public DriveMedia {
public:
    explicit LibburnMedia(burn::burn_drive* drive) : m_drive(drive) {}
    // The first look uses the state found when the drive was grabbed; later looks ask the drive
    // again first.
    DiscState look() override
    {
        if (m_looked)
            burn::burn_drive_re_assess(m_drive, 0);
        m_looked = true;
        return stateOf(burn::burn_disc_get_status(m_drive));
    }
    int lookEveryMs() const override { return 1500; }

private:
    burn::burn_drive* m_drive;
    bool m_looked = false;
};

QString osErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}

// State of one burn, shared by the constructor, poll, abort and finish. waiting is set while no
// blank disc is in the drive, and writing is set once burn_disc_write has been called. finished is
// set by finish and is never cleared.
struct DiscBurnData {
    std::unique_ptr<DiscImage> image;
    std::unique_ptr<DriveMedia> media;
    QString address;
    QString imageFile;   // the file an image-file drive makes, else empty
    QString partialFile; // where that file is written until it is whole
    burn::burn_drive_info* info = nullptr;
    burn::burn_drive* drive = nullptr;
    burn::burn_disc* disc = nullptr;
    burn::burn_session* session = nullptr;
    burn::burn_track* track = nullptr;
    std::vector<BurnEvent> events;
    burn::burn_drive_status lastState = burn::BURN_DRIVE_IDLE;
    bool waiting = false;
    int looks = 0;
    DiscState lastLook = DiscState::Blank;
    QElapsedTimer sinceLook;
    bool writing = false;
    QElapsedTimer writingClock;
    qint64 imageBytes = 0;
    qint64 sectorsWritten = 0;
    qint64 writingMs = 0;
    int lastOsError = 0;
    bool aborted = false;
    bool mishap = false;
    bool finished = false;
    bool ownsLibraries = false;
    int percent = 0;
    BurnStatus status = BurnStatus::Succeeded;

    void add(BurnEvent::Kind kind, const QString& text = {}) { events.push_back({kind, text}); }
    void takeMessages();
    void start(const QString& address);
    void onLook(DiscState state);
    void write();
    void finish(BurnStatus result);
    QString whyNotWritten() const;
    void release();
};

// Takes every queued message of NOTE severity or above, each as a Message event. A message at
// MISHAP or above marks the burn as failed, and the last nonzero system error is kept for
// whyNotWritten.
void DiscBurnData::takeMessages()
{
    static const int mishapRank = severityRank("MISHAP");
    char minimum[] = "NOTE";
    char text[BURN_MSGS_MESSAGE_LEN] = {};
    char severity[80] = {};
    int code = 0;
    int osError = 0;
    while (burn::burn_msgs_obtain(minimum, &code, text, &osError, severity) == 1) {
        if (severityRank(severity) >= mishapRank)
            mishap = true;
        if (osError != 0)
            lastOsError = osError;
        add(BurnEvent::Kind::Message,
            QStringLiteral("%1: %2").arg(QString::fromLatin1(severity), QString::fromLocal8Bit(text).trimmed()));
    }
}

namespace {

// Lead-in and pregap share one name; a state with no name gives no Phase event.
QString phaseName(burn::burn_drive_status state)
{
    switch (state) {
    case burn::BURN_DRIVE_WRITING_LEADIN:
    case burn::BURN_DRIVE_WRITING_PREGAP:
        return QStringLiteral("Writing lead-in");
    case burn::BURN_DRIVE_WRITING:
        return QStringLiteral("Writing data");
    case burn::BURN_DRIVE_WRITING_LEADOUT:
        return QStringLiteral("Writing lead-out");
    case burn::BURN_DRIVE_CLOSING_TRACK:
        return QStringLiteral("Closing track");
    case burn::BURN_DRIVE_CLOSING_SESSION:
        return QStringLiteral("Closing session");
    case burn::BURN_DRIVE_WRITING_SYNC:
        return QStringLiteral("Writing cached data");
    default:
        return {};
    }
}

}

void DiscBurnData::start(const QString& driveAddress)
{
    address = driveAddress;
    // The thread of the burn before leaves libburn a moment after its drive went idle, saying its last words, and
    // until then a write is refused: a scan waits for it. What was said before this burn is not about it.
    scanOpticalDrives();
    char discard[] = "NEVER";
    char text[BURN_MSGS_MESSAGE_LEN] = {};
    char severity[80] = {};
    int code = 0;
    int osError = 0;
    burn::burn_msgs_obtain(discard, &code, text, &osError, severity);
    QString grabbed = address;
    // "stdio:" is 6 characters, so the rest of the address is the image file's path. The partial
    // file is opened with NewOnly, so one that already exists makes the burn fail here.
    if (address.startsWith(QStringLiteral("stdio:"))) {
        imageFile = address.mid(6);
        partialFile = partialNameFor(imageFile);
        // Made here, so a folder that is not there or takes no file is named with the system's reason.
        QFile partial(partialFile);
        if (!partial.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            add(BurnEvent::Kind::Problem,
                QStringLiteral("The disc image %1 cannot be written: %2.").arg(imageFile, partial.errorString()));
            partialFile.clear();
            return finish(BurnStatus::DriveUnusable);
        }
        partial.close();
        // libburn is given the partial file, and finish renames it to the image file only after a
        // successful burn.
        grabbed = QStringLiteral("stdio:") + partialFile;
    }
    QByteArray drivePath = QFile::encodeName(grabbed);
    if (burn::burn_drive_scan_and_grab(&info, drivePath.data(), 0) <= 0 || !info) {
        info = nullptr;
        takeMessages();
        // The system's own error is used when one came with the messages; otherwise a general
        // reason is given.
        const QString why = lastOsError != 0 ? osErrorText(lastOsError) : QStringLiteral("it is in use or cannot write");
        add(BurnEvent::Kind::Problem,
            imageFile.isEmpty() ? QStringLiteral("The drive %1 cannot be used: %2.").arg(address, why)
                                : QStringLiteral("The disc image %1 cannot be written: %2.").arg(imageFile, why));
        return finish(BurnStatus::DriveUnusable);
    }
    drive = info->drive;
    // A media object passed to the constructor is kept; only without one does the drive's own
    // answer get used.
    if (!media)
        media = std::make_unique<LibburnMedia>(drive);
    onLook(media->look());
}

void DiscBurnData::onLook(DiscState state)
{
    // A blank disc ends the wait and starts the writing at once.
    if (state == DiscState::Blank) {
        if (waiting)
            add(BurnEvent::Kind::DoneWaiting);
        waiting = false;
        add(BurnEvent::Kind::MediaReady);
        return write();
    }
    // A disc with data is not erased: that is for the user to decide outside this window.
    if (state == DiscState::NotBlank && (lastLook != DiscState::NotBlank || !waiting))
        add(BurnEvent::Kind::MediaNotBlank);
    lastLook = state;
    if (!waiting) {
        waiting = true;
        add(BurnEvent::Kind::WaitingForDisc);
    } else if (++looks % kLooksPerReminder == 0) {
        add(BurnEvent::Kind::StillWaiting);
    }
    // poll looks again only once lookEveryMs has passed since this moment.
    sinceLook.start();
}

void DiscBurnData::write()
{
    IsoWriteOpts* options = nullptr;
    iso_write_opts_new(&options, 0);
    iso_write_opts_set_rockridge(options, 1);
    iso_write_opts_set_joliet(options, 1);
    struct burn_source* source = nullptr;
    // The image is written with Rock Ridge and Joliet extensions; the options are only needed
    // until the source exists.
    const int made = iso_image_create_burn_source(image->m_data->image, options, &source);
    iso_write_opts_free(options);
    if (made < 0) {
        add(BurnEvent::Kind::Problem, QStringLiteral("The disc's image could not be made: ") + libraryError(made));
        return finish(BurnStatus::Failed);
    }
    // libburn declares the same C struct inside its C++ namespace.
    auto* burnSource = reinterpret_cast<burn::burn_source*>(source);
    // The size of the image is kept, and poll reports it as the bytes written after a successful
    // burn.
    imageBytes = burnSource->get_size(burnSource);
    disc = burn::burn_disc_create();
    session = burn::burn_session_create();
    burn::burn_disc_add_session(disc, session, BURN_POS_END);
    track = burn::burn_track_create();
    burn::burn_track_define_data(track, 0, 0, 0, BURN_MODE1);
    burn::burn_track_set_source(track, burnSource);
    // The track has been given the source, and this function's reference to it is dropped.
    burn::burn_source_free(burnSource);
    burn::burn_session_add_track(session, track, BURN_POS_END);

    burn::burn_write_opts* write = burn::burn_write_opts_new(drive);
    // No power calibration, a single closed session and underrun protection are asked for. The
    // write type is then chosen by libburn, which gives its reasons when no type fits the disc.
    burn::burn_write_opts_set_perform_opc(write, 0);
    burn::burn_write_opts_set_multi(write, 0);
    burn::burn_write_opts_set_underrun_proof(write, 1);
    char reasons[BURN_REASONS_LEN] = {};
    if (burn::burn_write_opts_auto_write_type(write, disc, reasons, 0) == burn::BURN_WRITE_NONE) {
        burn::burn_write_opts_free(write);
        add(BurnEvent::Kind::Problem,
            QStringLiteral("The disc in %1 cannot be written: %2").arg(address, QString::fromLocal8Bit(reasons).trimmed()));
        return finish(BurnStatus::DriveUnusable);
    }
    burn::burn_drive_set_speed(drive, 0, 0);
    writingClock.start();
    // The write is started here, and poll reads its progress until the drive is idle.
    burn::burn_disc_write(write, disc);
    burn::burn_write_opts_free(write);
    writing = true;
}

// The drive is released before the disc, session and track are freed. The pointers are then set to
// null, so a second call frees nothing twice.
void DiscBurnData::release()
{
    if (info) {
        burn::burn_drive_release(drive, 0);
        burn::burn_drive_info_forget(info, 0);
        burn::burn_drive_info_free(info);
        info = nullptr;
        drive = nullptr;
    }
    if (disc)
        burn::burn_disc_free(disc);
    if (session)
        burn::burn_session_free(session);
    if (track)
        burn::burn_track_free(track);
    disc = nullptr;
    session = nullptr;
    track = nullptr;
    image.reset();
    media.reset();
}

// An abort comes first, then a system error, then a MISHAP, and only then the drive's own report.
QString DiscBurnData::whyNotWritten() const
{
    if (status == BurnStatus::Aborted)
        return QStringLiteral("the burn was aborted");
    if (lastOsError != 0)
        return osErrorText(lastOsError);
    return mishap ? QStringLiteral("a file of the study could not be read or the image could not be made")
                  : QStringLiteral("the drive did not report the writing done well");
}

// Settles the final status. A MISHAP turns a success into Failed, and an abort turns any other
// result into Aborted; for example, an abort during writing that the drive reports as not written
// well ends as Aborted.
void DiscBurnData::finish(BurnStatus result)
{
    // Releasing ends libisofs' writer too, so its last words are in the queue after it.
    release();
    takeMessages();
    status = result;
    if (status == BurnStatus::Succeeded && mishap)
        status = BurnStatus::Failed;
    if (aborted && status != BurnStatus::Succeeded)
        status = BurnStatus::Aborted;
    if (writingClock.isValid())
        writingMs = writingClock.elapsed();
    if (status == BurnStatus::Succeeded && !partialFile.isEmpty()) {
        // A failed rename makes the burn Failed, so the next step removes the partial file.
        if (const QString error = renameDurably(partialFile, imageFile); !error.isEmpty()) {
            add(BurnEvent::Kind::Problem,
                QStringLiteral("The disc image %1 was written but could not be put in place: %2").arg(imageFile, error));
            status = BurnStatus::Failed;
        }
    }
    if (status != BurnStatus::Succeeded && !partialFile.isEmpty()) {
        QFile::remove(partialFile);
        if (writing)
            add(BurnEvent::Kind::Problem,
                QStringLiteral("The disc image %1 was not written: %2.").arg(imageFile, whyNotWritten()));
    } else if (status != BurnStatus::Succeeded && writing) {
        add(BurnEvent::Kind::Problem,
            QStringLiteral("The disc in %1 was not written whole: %2.").arg(address, whyNotWritten()));
    }
    writing = false;
    finished = true;
    if (status == BurnStatus::Succeeded)
        percent = 100;
    // busy is cleared only by the burn that set it, never by one refused in the constructor.
    if (ownsLibraries)
        busy = false;
}

DiscBurn::DiscBurn(const QString& driveAddress, std::unique_ptr<DiscImage> image, std::unique_ptr<DriveMedia> media)
    : m_data(std::make_unique<DiscBurnData>())
{
    m_data->image = std::move(image);
    m_data->media = std::move(media);
    // The image and media are taken before this check, so a refused burn still frees them in
    // finish.
    if (busy || !librariesReady()) {
        m_data->add(BurnEvent::Kind::Problem, QStringLiteral("Another disc is being burned."));
        m_data->finish(BurnStatus::DriveUnusable);
        return;
    }
    busy = true;
    m_data->ownsLibraries = true;
    m_data->start(driveAddress);
}

// An unfinished burn is aborted, and the destructor blocks, polling every 20 ms, until the drive
// has stopped.
DiscBurn::~DiscBurn()
{
    if (m_data->finished)
        return;
    abort();
    while (!poll().finished)
        QThread::msleep(20);
}

bool DiscBurn::finished() const
{
    return m_data->finished;
}

// Before any writing has started, the burn finishes at once. During writing, the cancel is sent to
// the drive, and poll sees the end when the drive goes idle.
void DiscBurn::abort()
{
    DiscBurnData& d = *m_data;
    if (d.finished || d.aborted)
        return;
    d.aborted = true;
    if (!d.writing)
        return d.finish(BurnStatus::Aborted);
    // The writing thread clears a cancel that comes before it runs.
    while (burn::burn_drive_get_status(d.drive, nullptr) == burn::BURN_DRIVE_SPAWNING)
        QThread::msleep(1);
    burn::burn_drive_cancel(d.drive);
}

// Each call hands out the events gathered since the last call and moves the burn one step further.
BurnPoll DiscBurn::poll()
{
    DiscBurnData& d = *m_data;
    if (!d.finished) {
        d.takeMessages();
        if (d.waiting) {
            if (d.sinceLook.elapsed() >= d.media->lookEveryMs())
                d.onLook(d.media->look());
        } else {
            burn::burn_progress progress {};
            const burn::burn_drive_status state = burn::burn_drive_get_status(d.drive, &progress);
            if (state != d.lastState) {
                d.lastState = state;
                if (const QString phase = phaseName(state); !phase.isEmpty())
                    d.add(BurnEvent::Kind::Phase, phase);
            }
            if (progress.sectors > 0)
                d.percent = int(qint64(progress.sector) * 100 / progress.sectors);
            d.sectorsWritten = std::max<qint64>(d.sectorsWritten, progress.sector);
            if (state == burn::BURN_DRIVE_IDLE)
                d.finish(burn::burn_drive_wrote_well(d.drive) ? BurnStatus::Succeeded : BurnStatus::Failed);
        }
    }
    BurnPoll result {std::move(d.events), d.percent, d.finished, d.status, 0, d.writingMs};
    if (d.finished)
        result.bytesWritten = d.status == BurnStatus::Succeeded ? d.imageBytes : d.sectorsWritten * 2048;
    // A moved-from vector is left in an unspecified state, so it is cleared before new events are
    // added.
    d.events.clear();
    return result;
}

}
