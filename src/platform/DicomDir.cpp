#include "platform/DicomDir.h"

#include "platform/DurableFiles.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <dcmtk/dcmdata/dcddirif.h>
#include <dcmtk/oflog/oflog.h>
#include <dcmtk/oflog/spi/logevent.h>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// The toolkit's error lines while a file is added: they say why it was refused ("required attribute PatientName
// (0010,0010) missing in file"), which the status alone does not. Any thread may log.
class ErrorLines : public dcmtk::log4cplus::Appender {
public:
    ~ErrorLines() override { destructorImpl(); }
    void close() override {}

    QStringList take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_lines, {});
    }

protected:
    void append(const dcmtk::log4cplus::spi::InternalLoggingEvent& event) override
    {
        if (event.getLogLevel() < dcmtk::log4cplus::ERROR_LOG_LEVEL)
            return;
        std::lock_guard lock(m_mutex);
        m_lines << QString::fromLocal8Bit(event.getMessage().c_str());
    }

private:
    std::mutex m_mutex;
    QStringList m_lines;
};

OFFilename fileName(const QString& path)
{
    return OFFilename(QFile::encodeName(path).constData());
}

}

// Listens to the toolkit's data logger for as long as the directory is made.
struct DicomDir::Reasons {
    Reasons() : appender(new ErrorLines) { OFLog::getLogger("dcmtk.dcmdata").addAppender(appender); }
    ~Reasons() { OFLog::getLogger("dcmtk.dcmdata").removeAppender(appender); }
    ErrorLines& lines() { return *static_cast<ErrorLines*>(appender.get()); }

    dcmtk::log4cplus::SharedAppenderPtr appender;
};

DicomDir::DicomDir() = default;
DicomDir::~DicomDir() = default;

DicomResult DicomDir::create(const QString& folder)
{
    m_dir = std::make_unique<DicomDirInterface>();
    m_folder = folder;
    m_count = 0;
    // Without it, a file that lacks a value its record must hold is dropped from the directory, while the write
    // still succeeds.
    m_dir->enableInventMode(OFTrue);
    m_dir->disableBackupMode(OFFalse);
    const QString path = QDir(folder).filePath(QStringLiteral("DICOMDIR"));
    const OFCondition status =
        m_dir->createNewDicomDir(DicomDirInterface::AP_GeneralPurpose, fileName(path), OFString());
    if (status.bad()) {
        m_dir.reset();
        return DicomResult::failure(
            QStringLiteral("Cannot create the DICOMDIR %1: %2").arg(path, QString::fromLatin1(status.text())));
    }
    return {};
}

DicomResult DicomDir::add(const QString& fileId)
{
    if (!m_dir)
        return DicomResult::failure(QStringLiteral("No DICOMDIR is being made."));
    if (!m_reasons)
        m_reasons = std::make_unique<Reasons>();
    m_reasons->lines().take();
    const OFCondition status = m_dir->addDicomFile(fileName(fileId), fileName(m_folder));
    if (status.bad()) {
        const QStringList why = m_reasons->lines().take();
        return DicomResult::failure(
            QStringLiteral("Cannot add %1 to the DICOMDIR: %2")
                .arg(QDir(m_folder).filePath(fileId),
                     why.isEmpty() ? QString::fromLatin1(status.text()) : why.join(QLatin1Char('\n'))));
    }
    ++m_count;
    return {};
}

DicomResult DicomDir::write()
{
    if (!m_dir)
        return DicomResult::failure(QStringLiteral("No DICOMDIR is being made."));
    const OFCondition status = m_dir->writeDicomDir(EET_ExplicitLength, EGL_withoutGL);
    if (status.bad())
        return DicomResult::failure(QStringLiteral("Cannot write the DICOMDIR in %1: %2")
                                        .arg(m_folder, QString::fromLatin1(status.text())));
    // The export is reported done once this returns: the directory and its entry are on the disk by then.
    const QString path = QDir(m_folder).filePath(QStringLiteral("DICOMDIR"));
    QString flushed = flushFile(path);
    if (flushed.isEmpty())
        flushed = flushFolder(m_folder);
    if (!flushed.isEmpty())
        return DicomResult::failure(QStringLiteral("Cannot write the DICOMDIR %1 to the disk: %2").arg(path, flushed));
    return {};
}

}
