#include "platform/DicomDir.h"

#include "platform/DurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStringList>
#include <dcmtk/dcmdata/dcddirif.h>
#include <dcmtk/dcmdata/dcdeftag.h>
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

// The file IDs of the image records of a written directory, as the "/" separated IDs it was given; "" or why the
// file does not read back whole. Read strictly: a directory cut short fails to read rather than lists fewer.
QString listedImages(const QString& path, QStringList* ids)
{
    DcmFileFormat file;
    if (const OFCondition status = file.loadFile(fileName(path)); status.bad())
        return QStringLiteral("it does not read back whole (%1)").arg(QString::fromLatin1(status.text()));
    const qint64 size = QFileInfo(path).size();
    // The length counts the preamble and the file's meta information.
    const qint64 held = qint64(file.calcElementLength(EXS_LittleEndianExplicit, EET_ExplicitLength));
    if (size != held)
        return QStringLiteral("it is %1 bytes long where what it holds takes %2").arg(size).arg(held);
    DcmSequenceOfItems* records = nullptr;
    file.getDataset()->findAndGetSequence(DCM_DirectoryRecordSequence, records);
    for (unsigned long i = 0; records && i < records->card(); ++i) {
        DcmItem* record = records->getItem(i);
        OFString type;
        OFString id;
        if (record->findAndGetOFString(DCM_DirectoryRecordType, type).good() && type == "IMAGE"
            && record->findAndGetOFStringArray(DCM_ReferencedFileID, id).good())
            *ids << QString::fromLatin1(id.c_str()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    return {};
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

DicomDir::~DicomDir()
{
    discard();
}

bool DicomDir::isPartialName(const QString& fileName)
{
    static const QRegularExpression partial(QStringLiteral("^\\.DICOMDIR\\.[0-9a-f]+\\.part(\\.tmp)?$"));
    return partial.match(fileName).hasMatch();
}

void DicomDir::discard()
{
    // The toolkit writes a directory it holds changed once more as it lets it go: only then are its files done with.
    m_dir.reset();
    if (m_partial.isEmpty())
        return;
    QFile::remove(m_partial);
    QFile::remove(m_partial + QLatin1String(DICOMDIR_TEMP_SUFFIX));
    m_partial.clear();
}

DicomResult DicomDir::create(const QString& folder)
{
    discard();
    m_dir = std::make_unique<DicomDirInterface>();
    m_folder = folder;
    m_fileIds.clear();
    // Without it, a file that lacks a value its record must hold is dropped from the directory, while the write
    // still succeeds.
    m_dir->enableInventMode(OFTrue);
    m_dir->disableBackupMode(OFFalse);
    const QString path = QDir(folder).filePath(QStringLiteral("DICOMDIR"));
    m_partial = partialNameFor(path);
    const OFCondition status =
        m_dir->createNewDicomDir(DicomDirInterface::AP_GeneralPurpose, fileName(m_partial), OFString());
    if (status.bad()) {
        discard();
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
    m_fileIds << fileId;
    return {};
}

DicomResult DicomDir::write()
{
    if (!m_dir)
        return DicomResult::failure(QStringLiteral("No DICOMDIR is being made."));
    const auto fail = [&](QString cause) {
        if (QStorageInfo(m_folder).bytesAvailable() == 0)
            cause += QStringLiteral("; the disk is full");
        discard();
        return DicomResult::failure(QStringLiteral("Cannot write the DICOMDIR in %1: %2.").arg(m_folder, cause));
    };
    // The toolkit names its file even when the disk took only part of it, and reports success: what reached the
    // disk is read back before the directory takes its name.
    const OFCondition status = m_dir->writeDicomDir(EET_ExplicitLength, EGL_withoutGL);
    m_dir.reset();
    if (status.bad())
        return fail(QString::fromLatin1(status.text()));
    if (const QString error = flushFile(m_partial); !error.isEmpty())
        return fail(error);
    QStringList listed;
    if (const QString error = listedImages(m_partial, &listed); !error.isEmpty())
        return fail(error);
    QStringList added = m_fileIds;
    // The directory groups its images by patient, study and series.
    listed.sort();
    added.sort();
    if (listed != added)
        return fail(QStringLiteral("it reads back with %1 of its %2 images").arg(listed.size()).arg(added.size()));
    // The export is reported done once this returns: the directory and its entry are on the disk by then.
    const QString path = QDir(m_folder).filePath(QStringLiteral("DICOMDIR"));
    if (const QString error = renameFlushed(m_partial, path); !error.isEmpty())
        return fail(error);
    m_partial.clear();
    if (const QString error = flushFolder(m_folder); !error.isEmpty()) {
        QFile::remove(path);
        return fail(error);
    }
    return {};
}

}
