#include "platform/DicomDir.h"

#include <QDir>
#include <QFile>
#include <dcmtk/dcmdata/dcddirif.h>

namespace platform {

namespace {

OFFilename fileName(const QString& path)
{
    return OFFilename(QFile::encodeName(path).constData());
}

}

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
    const OFCondition status = m_dir->addDicomFile(fileName(fileId), fileName(m_folder));
    if (status.bad())
        return DicomResult::failure(QStringLiteral("Cannot add %1 to the DICOMDIR: %2")
                                        .arg(QDir(m_folder).filePath(fileId), QString::fromLatin1(status.text())));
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
    return {};
}

}
