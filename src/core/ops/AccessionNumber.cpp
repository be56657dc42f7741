/*
 * Checks whether an accession number can serve as a folder or file name, and builds the messages
 * shown when it cannot or is too long for the images.
 */
#include "core/ops/AccessionNumber.h"

namespace accession {

bool usableAsFileName(const QString& number)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    // ".." anywhere is refused, so "A..B" fails too; " . " fails because it is trimmed first.
    if (number.contains(QStringLiteral("..")) || number.trimmed() == QStringLiteral("."))
        return false;
    for (const QChar c : number)
        if (c.category() == QChar::Other_Control || forbidden.contains(c))
            return false;
    return true;
}

QString unusableMessage()
{
    return QStringLiteral("Accession Num cannot name a folder: remove \\ / : * ? \" < > |, \"..\" and control "
                          "characters!");
}

QString tooLongMessage()
{
    return QStringLiteral("Accession Num can have at most %1 characters: the study's images carry it as their "
                          "Accession Number and Study ID.")
        .arg(kLongestInImages);
}

}
