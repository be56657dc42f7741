#include "support/DicomChecks.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>

#include <QFile>
#include <QProcess>
#include <functional>

QStringList validatorErrors(const QString& path)
{
    QProcess validator;
    validator.start(QStringLiteral("dciodvfy"), {path});
    if (!validator.waitForFinished(60000))
        return {QStringLiteral("Error - dciodvfy did not finish")};
    QStringList errors;
    const QString output = QString::fromLocal8Bit(validator.readAllStandardError() + validator.readAllStandardOutput());
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Error")))
            errors << line;
    }
    return errors;
}

QString metaText(const QString& path, const DcmTagKey& key)
{
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(path).constData()).bad())
        return QStringLiteral("(unreadable)");
    OFString value;
    file.getMetaInfo()->findAndGetOFString(key, value);
    return QString::fromLatin1(value.c_str());
}

QStringList listedFiles(const QString& dicomdir)
{
    DcmDicomDir directory(QFile::encodeName(dicomdir).constData());
    if (directory.error().bad())
        return {QStringLiteral("(unreadable: %1)").arg(directory.error().text())};
    QStringList files;
    std::function<void(DcmDirectoryRecord&)> walk = [&](DcmDirectoryRecord& record) {
        for (unsigned long i = 0; i < record.cardSub(); ++i) {
            DcmDirectoryRecord* sub = record.getSub(i);
            if (sub->getRecordType() == ERT_Image) {
                OFString id;
                sub->findAndGetOFStringArray(DCM_ReferencedFileID, id);
                files << QString::fromLatin1(id.c_str());
            }
            walk(*sub);
        }
    };
    walk(directory.getRootRecord());
    return files;
}
