#include "support/PdfText.h"

#include <QProcess>

namespace {

QString pdftotext(QStringList options, const QString& path)
{
    QProcess p;
    p.start("pdftotext",
        options << "-enc"
                << "UTF-8" << path << "-");
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}

QString pdfText(const QString& path)
{
    return pdftotext({}, path);
}

QString pdfLayoutText(const QString& path)
{
    return pdftotext({"-layout"}, path);
}
