#include "platform/HeldFile.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Small contents share blocks of one huge page each, aligned to it: a study's files then take fresh memory a huge
// page at a time, where the allocator's own regions, grown in sizes that are no multiple of a huge page, leave
// parts the system fills page by page, each first touch a costly fault. A block is freed with its last content.
constexpr size_t kBlockSize = size_t(2) << 20;
constexpr size_t kSharedUpTo = kBlockSize / 4;
constexpr size_t kAlignment = 16;

class HeldBlocks {
public:
    std::shared_ptr<char> take(size_t size)
    {
        size = (size + kAlignment - 1) / kAlignment * kAlignment;
        const std::lock_guard lock(m_mutex);
        std::shared_ptr<char> block = m_block.lock();
        if (!block || m_used + size > kBlockSize) {
            block = std::shared_ptr<char>(static_cast<char*>(std::aligned_alloc(kBlockSize, kBlockSize)), std::free);
            if (!block.get())
                return nullptr;
            m_block = block;
            m_used = 0;
        }
        std::shared_ptr<char> content(block, block.get() + m_used);
        m_used += size;
        return content;
    }

private:
    std::mutex m_mutex;
    std::weak_ptr<char> m_block;
    size_t m_used = 0;
};

// Memory for a content: small ones from the shared blocks, larger ones alone from the program's allocator.
std::shared_ptr<char> hold(size_t size)
{
    static HeldBlocks blocks;
    if (size <= kSharedUpTo)
        return blocks.take(std::max<size_t>(size, 1));
    return std::shared_ptr<char>(new (std::nothrow) char[size], std::default_delete<char[]>());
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
