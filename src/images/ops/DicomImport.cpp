/*
 * Turns DICOM files into new image-list rows with their loaded viewer images. importFrom refuses
 * names that cannot be stored, reads the file, refuses a DICOMDIR, wraps it as a viewer image
 * tagged with its file and builds the row. ImportFolder lists a folder's .dcm files in name order
 * and, through the caller's steps, skips files already listed by path or by instance UID, hands
 * each new one on and reports progress. The first failing file stops the whole folder, and carryOn
 * can stop it after any file.
 */
#include "images/ops/DicomImport.h"

#include "images/ops/LoadViewerImages.h"
#include "images/ops/ServerSave.h"
#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"

#include <QDir>

namespace {

ImportedFile failed(const QString& why)
{
    ImportedFile file;
    file.error = why;
    return file;
}

ImportedFile importFrom(const QString& folder, const QString& fileName)
{
    // folder must end with a slash; ImportDicomFile and folderToImport both supply one.
    const QString path = folder + fileName;
    // The file is stored and burned under its own name later: a name those refuse is refused now.
    if (const QString problem = folderNameProblem(fileName); !problem.isEmpty())
        return failed(QStringLiteral("%1 cannot be imported: its name cannot be stored, as %2.").arg(path, problem));
    auto dicom = std::make_unique<platform::DicomImage>();
    if (const platform::DicomResult read = dicom->read(path); !read.ok())
        return failed(read.error);
    // A file with this directory-record element is refused as a DICOMDIR.
    if (dicom->item(0x0004, 0x1220).exists)
        return failed(QStringLiteral("%1 is a DICOMDIR, the directory of a disc, not an image.").arg(path));
    QString error;
    std::shared_ptr<ViewerImage> image = ViewerImage::fromImage(std::move(dicom), &error);
    if (!image)
        return failed(QStringLiteral("%1: %2").arg(path, error));
    if (const QString tagged = tagWithRowFile(*image, fileName); !tagged.isEmpty())
        return failed(tagged);
    ImportedFile file;
    // The row is marked new and keeps the folder and name the file was read from.
    file.row = ImageListRow {"New", "Image", "localtemp", "", folder, fileName, ""};
    file.image = std::move(image);
    return file;
}

}

ImportedFile ImportDicomFile(const QString& path)
{
    // Example: "/a/b.dcm" gives folder "/a/" and name "b.dcm"; a path without a slash gives -1, an
    // empty folder and the whole path as the name.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return importFrom(path.left(slash + 1), path.mid(slash + 1));
}

QString folderToImport(const QString& typed)
{
    // "C:/in" becomes "C:/in/", so a file name can be appended directly.
    return typed.endsWith(QLatin1Char('/')) ? typed : typed + QLatin1Char('/');
}

bool isFolderImportName(const QString& fileName)
{
    // The length check refuses a bare ".dcm"; "A.DCM" matches, since case is ignored.
    return fileName.size() > 4 && fileName.endsWith(QLatin1String(".dcm"), Qt::CaseInsensitive);
}

FolderListing ListFolderToImport(const QString& folder)
{
    FolderListing listing;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists() || !dir.isReadable()) {
        listing.error = QStringLiteral("The folder %1 cannot be read.").arg(folder);
        return listing;
    }
    // Sorted by name ignoring case, so the import order is the same on every run.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        if (isFolderImportName(name))
            listing.fileNames << name;
    }
    return listing;
}

QString FolderImportResult::stoppedLine() const
{
    // Example: 3 imported and 1 skipped of 10 gives "stopped after 4 of 10 files".
    return QStringLiteral("stopped after %1 of %2 files").arg(imported + skipped).arg(files);
}

FolderImportResult ImportFolder(const QString& typedFolder, const FolderImportSteps& steps)
{
    FolderImportResult result;
    const QString folder = folderToImport(typedFolder);
    const FolderListing listing = ListFolderToImport(folder);
    if (!listing.error.isEmpty()) {
        result.error = listing.error;
        return result;
    }
    result.files = listing.fileNames.size();
    steps.progress(QStringLiteral("starting"));
    for (const QString& name : listing.fileNames) {
        steps.progress(folder + name);
        // A path already listed is skipped without opening the file; a missing callback counts as
        // not listed.
        bool listed = steps.pathListed && steps.pathListed(folder + name);
        ImportedFile file;
        if (!listed) {
            file = importFrom(folder, name);
            // The error reports how many files were imported before the failing one; those stay
            // imported.
            if (!file.ok()) {
                result.error = QStringLiteral("%1\n\nThe import stopped at %2: %3 of its %4 files were imported.")
                                   .arg(file.error, folder + name)
                                   .arg(result.imported)
                                   .arg(result.files);
                return result;
            }
            // Read files can still be skipped when their instance UID is already listed.
            listed = steps.instanceListed && steps.instanceListed(file.image->dicom().instanceUid());
        }
        if (listed) {
            ++result.skipped;
        } else {
            steps.imported(std::move(file));
            ++result.imported;
            steps.progress(QStringLiteral("."));
        }
        // Asked after every file, skipped or imported, so a stop keeps the counts reached so far.
        if (!steps.carryOn()) {
            result.stopped = true;
            return result;
        }
    }
    if (result.skipped > 0)
        steps.progress(QStringLiteral("%1 already listed, skipped").arg(result.skipped));
    steps.progress(QStringLiteral("done"));
    return result;
}

QString otherPatientLine(const ImportedFile& file, const QString& studyPatientId)
{
    // Both IDs are trimmed before comparing, so surrounding spaces never count as another patient;
    // equal IDs give an empty line.
    const QString id = file.image->dicom().item(0x0010, 0x0020).text().trimmed();
    if (id == studyPatientId.trimmed())
        return {};
    return QStringLiteral("%1%2 carries Patient ID \"%3\", not the open study's \"%4\".")
        .arg(file.row.fileDir, file.row.fileName, id, studyPatientId.trimmed());
}
