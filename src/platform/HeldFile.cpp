#include "platform/HeldFile.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr size_t kBlockBytes = size_t(8) << 20;
// A content this large has a block of its own, so no small one keeps it mapped.
constexpr size_t kOwnBlockFrom = kBlockBytes / 4;
constexpr size_t kAlignment = 64;

struct Block {
    void* start = nullptr;
    size_t size = 0;

    ~Block() { munmap(start, size); }
};

enum class Pages { AsNeeded, AllNow };

std::shared_ptr<Block> mapBlock(size_t size, Pages pages)
{
    void* start = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (start == MAP_FAILED)
        return nullptr;
    madvise(start, size, MADV_HUGEPAGE);
    if (pages == Pages::AllNow)
        madvise(start, size, MADV_POPULATE_WRITE);
    auto block = std::make_shared<Block>();
    block->start = start;
    block->size = size;
    return block;
}

// Blocks for contents, each with its pages faulted in on a thread of its own while the one before it fills: that
// costs more than reading files into them. One block stays ready for the next reading; the thread is not waited
// for at exit.
class BlockSupply {
public:
    std::shared_ptr<Block> take()
    {
        std::shared_ptr<Block> block = m_next.valid() ? m_next.get() : nullptr;
        if (!block)
            block = mapBlock(kBlockBytes, Pages::AsNeeded);
        std::promise<std::shared_ptr<Block>> next;
        m_next = next.get_future();
        try {
            std::thread([next = std::move(next)]() mutable {
                next.set_value(mapBlock(kBlockBytes, Pages::AllNow));
            }).detach();
        } catch (const std::system_error&) {
            // Without a thread the next block is made when it is needed.
            m_next = {};
        }
        return block;
    }

private:
    std::future<std::shared_ptr<Block>> m_next;
};

// Memory for a content: the next free part of the newest block, which lives while any content in it does.
std::shared_ptr<char> hold(size_t size)
{
    const size_t rounded = std::max<size_t>((size + kAlignment - 1) & ~(kAlignment - 1), kAlignment);
    if (rounded >= kOwnBlockFrom) {
        const std::shared_ptr<Block> own = mapBlock(rounded, Pages::AsNeeded);
        return own ? std::shared_ptr<char>(own, static_cast<char*>(own->start)) : nullptr;
    }
    static std::mutex mutex;
    static BlockSupply supply;
    static std::weak_ptr<Block> newest;
    static size_t used = 0;
    const std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<Block> block = newest.lock();
    if (!block || used + rounded > block->size) {
        block = supply.take();
        if (!block)
            return nullptr;
        newest = block;
        used = 0;
    }
    char* at = static_cast<char*>(block->start) + used;
    used += rounded;
    return std::shared_ptr<char>(block, at);
}

}

std::optional<HeldFile> HeldFile::read(const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(path, why);
        return std::nullopt;
    };
    auto failed = [&] { return fail(QString::fromLocal8Bit(std::strerror(errno))); };
    // Read with the system's own calls: a viewer reads thousands of files, and each call costs.
    const int file = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return failed();
    const auto closeFile = qScopeGuard([file] { close(file); });
    struct stat status {};
    if (fstat(file, &status) != 0)
        return failed();
    if (!S_ISREG(status.st_mode))
        return fail(QStringLiteral("it is not a file"));
    const auto size = size_t(status.st_size);
    const std::shared_ptr<char> data = hold(size);
    if (!data)
        return fail(QStringLiteral("no memory for its %1 bytes").arg(size));
    size_t got = 0;
    while (got < size) {
        const ssize_t read = ::read(file, data.get() + got, size - got);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return failed();
        if (read == 0)
            break;
        got += size_t(read);
    }
    HeldFile held;
    held.m_data = data;
    held.m_size = got;
    return held;
}

namespace {

class HeldFileFactory : public DcmInputStreamFactory {
public:
    HeldFileFactory(const HeldFile& file, offile_off_t offset) : m_file(file), m_offset(offset) { }

    DcmInputStream* create() const override
    {
        auto* stream = new HeldFileStream(m_file);
        stream->skip(m_offset);
        return stream;
    }
    DcmInputStreamFactory* clone() const override { return new HeldFileFactory(*this); }
    // The toolkit asks no more than that it reads as a file does.
    DcmInputStreamFactoryType ident() const override { return DFT_DcmInputFileStreamFactory; }

private:
    HeldFile m_file;
    offile_off_t m_offset;
};

}

HeldFileStream::HeldFileStream(const HeldFile& file) : DcmInputStream(&m_producer), m_producer(file), m_file(file)
{
}

DcmInputStreamFactory* HeldFileStream::newFactory() const
{
    return new HeldFileFactory(m_file, tell());
}

offile_off_t HeldFileStream::Producer::read(void* buffer, offile_off_t length)
{
    const offile_off_t count = std::min(length, avail());
    if (count > 0)
        std::memcpy(buffer, m_data + m_at, size_t(count));
    m_at += size_t(count);
    return count;
}

offile_off_t HeldFileStream::Producer::skip(offile_off_t length)
{
    const offile_off_t count = std::min(length, avail());
    m_at += size_t(count);
    return count;
}

void HeldFileStream::Producer::putback(offile_off_t length)
{
    m_at -= std::min(size_t(length), m_at);
}

}
