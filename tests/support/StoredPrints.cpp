/*
 * Reads dcmprscp's database folder in two passes. The first loads every DICOM file, keeping Stored
 * Print objects whole and rendering Hardcopy Grayscale images to 8-bit grey, keyed by SOP Instance
 * UID. The second turns each Stored Print's film box attributes and image boxes into a
 * PrintedFilm, resolving each box through the UID it references. Films are then ordered by how
 * many images they hold.
 */
#include "support/StoredPrints.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <map>
#include <memory>

namespace peers {

namespace {

// All values come back joined by backslashes. A missing tag leaves the value empty, giving "".
QString text(DcmItem& item, const DcmTagKey& tag)
{
    OFString value;
    item.findAndGetOFStringArray(tag, value);
    return QString::fromLatin1(value.c_str());
}

// The photometric interpretation is always filled in. When DicomImage cannot render the image,
// width, height and grey stay 0 and empty.
PrintedImage hardcopy(DcmFileFormat& file)
{
    DcmDataset& data = *file.getDataset();
    PrintedImage image;
    image.photometric = text(data, DCM_PhotometricInterpretation);
    DicomImage pixels(&file, data.getOriginalXfer());
    if (pixels.getStatus() != EIS_Normal)
        return image;
    image.width = static_cast<int>(pixels.getWidth());
    image.height = static_cast<int>(pixels.getHeight());
    // Rendered at 8 bits per sample. grey takes width × height bytes, one per pixel as for a
    // monochrome image.
    const auto* values = static_cast<const char*>(pixels.getOutputData(8));
    if (values)
        image.grey = QByteArray(values, image.width * image.height);
    return image;
}

}

std::vector<PrintedFilm> readPrintedFilms(const QString& folder)
{
    // Two passes are used because a Stored Print may be read before the images its boxes refer to.
    std::map<QString, PrintedImage> hardcopies;
    std::vector<std::unique_ptr<DcmFileFormat>> storedPrints;
    const QDir database(QDir(folder).filePath(QStringLiteral("database")));
    for (const QFileInfo& info : database.entryInfoList(QDir::Files)) {
        // The database's index is no DICOM file.
        if (info.fileName() == QLatin1String("index.dat"))
            continue;
        auto file = std::make_unique<DcmFileFormat>();
        // Files that fail to load are skipped without a word.
        if (file->loadFile(QFile::encodeName(info.filePath()).constData()).bad())
            continue;
        const QString sopClass = text(*file->getDataset(), DCM_SOPClassUID);
        if (sopClass == QLatin1String(UID_RETIRED_StoredPrintStorage))
            storedPrints.push_back(std::move(file));
        else if (sopClass == QLatin1String(UID_RETIRED_HardcopyGrayscaleImageStorage))
            hardcopies[text(*file->getDataset(), DCM_SOPInstanceUID)] = hardcopy(*file);
    }
    std::vector<PrintedFilm> films;
    for (const auto& file : storedPrints) {
        DcmDataset& data = *file->getDataset();
        PrintedFilm film;
        DcmItem* filmBox = nullptr;
        // Only the first item of the film box sequence is read.
        if (data.findAndGetSequenceItem(DCM_RETIRED_FilmBoxContentSequence, filmBox, 0).good()) {
            film.displayFormat = text(*filmBox, DCM_ImageDisplayFormat);
            film.orientation = text(*filmBox, DCM_FilmOrientation);
            film.filmSize = text(*filmBox, DCM_FilmSizeID);
            film.magnification = text(*filmBox, DCM_MagnificationType);
        }
        DcmItem* box = nullptr;
        // Items are read until the index runs past the last one.
        for (long i = 0; data.findAndGetSequenceItem(DCM_RETIRED_ImageBoxContentSequence, box, i).good(); ++i) {
            DcmItem* reference = nullptr;
            Uint16 position = 0;
            box->findAndGetUint16(DCM_ImageBoxPosition, position);
            PrintedImage image;
            if (box->findAndGetSequenceItem(DCM_ReferencedImageSequence, reference, 0).good())
                image = hardcopies[text(*reference, DCM_ReferencedSOPInstanceUID)];
            image.position = position;
            film.images.push_back(image);
        }
        // For example, boxes read at positions 2 and 1 end up as [1, 2].
        std::sort(film.images.begin(), film.images.end(),
            [](const PrintedImage& a, const PrintedImage& b) { return a.position < b.position; });
        films.push_back(film);
    }
    // Films with the same number of images keep no guaranteed order among themselves.
    std::sort(films.begin(), films.end(),
        [](const PrintedFilm& a, const PrintedFilm& b) { return a.images.size() > b.images.size(); });
    return films;
}

}
