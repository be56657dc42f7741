#include "support/PdfText.h"

#include <QProcess>

namespace {

// A font may draw "fi" or "ffl" as one ligature glyph, which pdftotext gives back as that one character; which
// font is chosen depends on the locale, so the letters are spelt out again.
QString withoutLigatures(const QString& text)
{
    QString spelt;
    spelt.reserve(text.size());
    for (const QChar c : text)
        spelt += c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06 ? QString(c).normalized(QString::NormalizationForm_KC)
                                                                : QString(c);
    return spelt;
}

QString pdftotext(QStringList options, const QString& path)
{
    QProcess p;
    p.start("pdftotext",
        options << "-enc"
                << "UTF-8" << path << "-");
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return withoutLigatures(QString::fromUtf8(p.readAllStandardOutput()));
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
