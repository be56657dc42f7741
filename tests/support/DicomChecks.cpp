#include "support/DicomChecks.h"

#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>

#include <QFile>
#include <QProcess>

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
