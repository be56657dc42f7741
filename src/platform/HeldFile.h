#pragma once

#include <QString>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcistrma.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace platform {

// A file's content read whole into memory, shared by its copies and by the data set read from it. Images are held
// long and many at once; their memory comes in huge pages (small files share blocks of one), so holding them costs
// little more than reading the files.
// Any thread.
class HeldFile {
public:
    // The file's content; nothing, and why in error, when it cannot be read.
    static std::optional<HeldFile> read(const QString& path, QString* error);

    const char* data() const { return m_data.get(); }
    size_t size() const { return m_size; }

private:
    std::shared_ptr<const char> m_data;
    size_t m_size = 0;
};

// Reads held content as the toolkit reads a file: a value longer than the read's maximum is not copied but read
// from the held memory when needed (shown, converted, sent), so what was read stays whole when the file is removed
// or replaced.
class HeldFileStream : public DcmInputStream {
public:
    explicit HeldFileStream(const HeldFile& file);

    DcmInputStreamFactory* newFactory() const override;

private:
    class Producer : public DcmProducer {
    public:
        explicit Producer(const HeldFile& file) : m_data(file.data()), m_size(file.size()) { }
        OFBool good() const override { return OFTrue; }
        OFCondition status() const override { return EC_Normal; }
        OFBool eos() override { return m_at == m_size; }
        offile_off_t avail() override { return offile_off_t(m_size - m_at); }
        offile_off_t read(void* buffer, offile_off_t length) override;
        offile_off_t skip(offile_off_t length) override;
        void putback(offile_off_t length) override;

    private:
        const char* m_data;
        size_t m_size;
        size_t m_at = 0;
    };

    Producer m_producer;
    HeldFile m_file;
};

}
