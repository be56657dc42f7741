/*
 * Turns a picture or AVI clip into a DICOM image file of the open study. The file is judged by its
 * extension against kConverted, or by its first bytes when it has none. The DICOM layer converts
 * it and the study header is filled in. Only then is a unique ".dcm" name reserved in the
 * temporary folder by creating the file empty. The image is written there, decoded for the viewer
 * and tagged with that name. removeUnfinishedConversions sweeps away reserved names that a run
 * never filled.
 */
#include "images/ops/PictureImport.h"

#include "core/ops/FillDicomHeader.h"
#include "images/ops/LoadViewerImages.h"
#include "platform/AviClip.h"
#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Every file name tried before giving up: a folder does not hold this many conversions of one name.
constexpr int kMaxNameTries = 10000;

// format is what importFile takes; a clip leaves it empty because importClip takes none.
struct Converted {
    const char* extension;
    NonDicomKind kind;
    const char* format;
};

// Every extension the import converts, in the order the open dialog lists them.
constexpr Converted kConverted[] = {
    {"bmp", NonDicomKind::Picture, "BMP"},
    {"dib", NonDicomKind::Picture, "BMP"},
    {"jpg", NonDicomKind::Picture, "JPEG"},
    {"jpeg", NonDicomKind::Picture, "JPEG"},
    {"jpe", NonDicomKind::Picture, "JPEG"},
    {"png", NonDicomKind::Picture, "PNG"},
    {"avi", NonDicomKind::Clip, ""},
};

NonDicomSource byExtension(const QString& extension, const QString& baseName)
{
    // Compared in lower case, so "JPE" and "jpe" both give JPEG.
    const QString e = extension.toLower();
    for (const Converted& c : kConverted)
        if (e == QLatin1String(c.extension))
            return {c.kind, baseName, QString::fromLatin1(c.format)};
    return {NonDicomKind::Unsupported, baseName, {}};
}

// Each case goes through byExtension, so every format string comes from the one table.
NonDicomSource byContent(const QByteArray& head, const QString& baseName)
{
    if (head.startsWith("BM"))
        return byExtension(QStringLiteral("bmp"), baseName);
    if (head.startsWith("\xFF\xD8\xFF"))
        return byExtension(QStringLiteral("jpg"), baseName);
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return byExtension(QStringLiteral("png"), baseName);
    if (head.startsWith("RIFF") && head.mid(8, 4) == "AVI ")
        return byExtension(QStringLiteral("avi"), baseName);
    return {NonDicomKind::Unsupported, baseName, {}};
}

ImportedFile failed(const QString& path, const QString& why)
{
    ImportedFile file;
    file.error = QStringLiteral("Cannot import %1:\n%2").arg(path, why);
    return file;
}

}

// With the table as it stands, this gives "Pictures &
// Cine|*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.png;*.avi".
QString nonDicomDialogFilter()
{
    QStringList patterns;
    for (const Converted& c : kConverted)
        patterns << QStringLiteral("*.%1").arg(QLatin1String(c.extension));
    return QStringLiteral("Pictures & Cine|") + patterns.join(QLatin1Char(';'));
}

NonDicomSource nonDicomSource(const QString& fileName, const QByteArray& head)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // No dot, a leading dot (".png") or a trailing dot ("scan.") sends the name to the content
    // check. The trailing dot is dropped from the base name; a leading one is kept.
    if (dot <= 0 || dot == fileName.size() - 1)
        return byContent(head, dot == fileName.size() - 1 ? fileName.left(dot) : fileName);
    return byExtension(fileName.mid(dot + 1), fileName.left(dot));
}

QString claimConvertedName(const QString& folder, const QString& baseName)
{
    QString safe = baseName;
    for (QChar& c : safe)
        if (c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    const QDir dir(folder);
    // n = 1 tries "base.dcm", n = 2 tries "base-2.dcm", and so on up to kMaxNameTries.
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const QString name = safe + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".dcm");
        QFile file(dir.filePath(name));
        // NewOnly fails when the name exists, so two imports never get the same name; the file is
        // closed empty when it goes out of scope.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        // Open failed for a reason other than a name clash, so trying further names would fail
        // too.
        if (!file.exists())
            return {}; // the folder takes no file at all
    }
    return {};
}

int removeUnfinishedConversions(const QString& folder, const QDateTime& before)
{
    int removed = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.dcm")}, QDir::Files)) {
        // Only empty files last changed before the given time go, so a name claimed after that
        // time stays.
        if (file.size() == 0 && file.lastModified() < before && QFile::remove(file.filePath()))
            ++removed;
    }
    return removed;
}

ImportedFile ImportNonDicomFile(
    const QString& path, OpenStudy& study, const QString& companyName, const QString& temporaryFolder)
{
    QFile in(path);
    if (!QFileInfo(path).isFile() || !in.open(QIODevice::ReadOnly))
        return failed(path, in.exists() ? in.errorString() : QStringLiteral("The file does not exist."));
    // Sixteen bytes cover every signature that byContent checks.
    const NonDicomSource source = nonDicomSource(QFileInfo(path).fileName(), in.read(16));
    // Closed before the DICOM layer opens the path on its own.
    in.close();
    if (source.kind == NonDicomKind::Unsupported)
        return failed(path, QStringLiteral("Only BMP, DIB, JPEG and PNG pictures and AVI clips are imported."));

    auto dicom = std::make_unique<platform::DicomImage>();
    const bool clip = source.kind == NonDicomKind::Clip;
    if (const platform::DicomResult r = clip ? dicom->importClip(path) : dicom->importFile(path, source.format);
        !r.ok())
        return failed(path, r.error);
    QString note;
    if (clip && platform::clipHasSound(path))
        note = QStringLiteral("The sound of the clip %1 is not imported: the image holds its pictures only.").arg(path);

    // The editor advances its number before the filler advances it again: the image carries the number plus two.
    ++study.imageNumber;
    if (const platform::DicomResult r = modMain::FillDicomHeader(study, companyName, *dicom); !r.ok())
        return failed(path, r.error);
    if (clip) {
        if (const platform::DicomResult r = dicom->add(0x0008, 0x0016, platform::kMultiframeTrueColorSecondaryCaptureImageStorage);
            !r.ok())
            return failed(path, r.error);
    }
    // Written before the viewer decodes it: the file keeps the pixels exactly as they came.
    const QString name = claimConvertedName(temporaryFolder, source.baseName);
    if (name.isEmpty())
        return failed(path, QStringLiteral("No new file can be made in the folder %1.").arg(temporaryFolder));
    const QString target = QDir(temporaryFolder).filePath(name);
    if (const platform::DicomResult written = dicom->write(target, dicom->pixelSyntax()); !written.ok()) {
        // Removing the file frees the reserved name, so the folder is left with no partial or
        // unused file.
        QFile::remove(target);
        return failed(path, written.error);
    }
    QString error;
    std::shared_ptr<ViewerImage> image = ViewerImage::fromImage(std::move(dicom), &error);
    if (!image) {
        QFile::remove(target);
        return failed(path, error);
    }
    if (const QString tagged = tagWithRowFile(*image, name); !tagged.isEmpty())
        return failed(path, tagged);
    ImportedFile file;
    // The server folder and the file number stay empty.
    file.row = ImageListRow {"New", "Image", "localtemp", "", temporaryFolder, name, ""};
    file.image = std::move(image);
    file.note = note;
    return file;
}
