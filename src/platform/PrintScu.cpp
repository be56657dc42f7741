#include "platform/PrintScu.h"

#include "platform/DicomAssociation.h"
#include "platform/DicomCodecs.h"
#include "platform/DicomImage.h"
#include "platform/DicomPixels.h"
#include "platform/DicomToolkit.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmpstat/dvpspr.h>
#include <dcmtk/dcmpstat/dvpssp.h>

#include <memory>

namespace platform {

namespace {

// Illumination and reflected ambient light of a light box, as DCMTK's own defaults.
constexpr Uint16 kIllumination = 2000;
constexpr Uint16 kReflection = 10;
constexpr long kMaxPdu = 32768;

// The grey picture of an image's first frame as the printer gets it: colour made grey, the image's own window
// when it has one, else its values as they are.
struct PrintPicture {
    std::unique_ptr<::DicomImage> image;
    QString error;
};

// Made from a copy, which the picture owns: decoding can change neither the image nor its pixels' coding. The copy
// is read in the syntax the image was saved in, which a still held since its capture has never been read in.
PrintPicture printPicture(const DicomImage& source)
{
    registerDicomCodecs();
    if (const DicomResult checked = source.checkPixels(); !checked.ok())
        return {nullptr, checked.error};
    auto* copy = new DcmFileFormat(toolkitFile(source));
    const E_TransferSyntax saved = dicom::savedSyntax(*copy->getDataset());
    auto image = std::make_unique<::DicomImage>(
        copy, saved, CIF_UsePartialAccessToPixelData | CIF_TakeOverExternalDataset, 0, 1);
    if (image->getStatus() != EIS_Normal)
        return {nullptr, QString::fromLatin1(::DicomImage::getString(image->getStatus()))};
    if (!image->isMonochrome()) {
        std::unique_ptr<::DicomImage> grey(image->createMonochromeImage());
        if (!grey || grey->getStatus() != EIS_Normal)
            return {nullptr, QStringLiteral("the colour image cannot be made grey")};
        image = std::move(grey);
    }
    if (image->getWindowCount() > 0)
        image->setWindow(0);
    return {std::move(image), {}};
}

class FilmPrinter {
public:
    FilmPrinter(DVPSPrintMessageHandler& printer, const FilmSettings& film, const QString& callingAe)
        : m_printer(printer), m_film(film), m_callingAe(callingAe.toLatin1()),
          m_stored(kIllumination, kReflection, m_callingAe.constData())
    {
    }

    // Prints one film of these images; "" or the step that failed. printed tells whether the printer took the
    // print request, so that a failure after it is not mistaken for a film not printed.
    QString print(const std::vector<const DicomImage*>& images, bool& printed)
    {
        printed = false;
        QString error = layout(images);
        if (!error.isEmpty())
            return error;
        DcmDataset session;
        if (const OFCondition c = m_stored.printSCUcreateBasicFilmSession(m_printer, session, OFFalse); c.bad())
            return failed(QStringLiteral("film session"), c);
        if (const OFCondition c = m_stored.printSCUcreateBasicFilmBox(m_printer, OFFalse); c.bad())
            return failed(QStringLiteral("film box"), c);
        for (size_t i = 0; i < images.size(); ++i) {
            const PrintPicture picture = printPicture(*images[i]);
            const QString box = QStringLiteral("image box %1").arg(i + 1);
            if (!picture.image)
                return QStringLiteral("The image for %1 cannot be printed: %2").arg(box, picture.error);
            if (const OFCondition c = m_stored.printSCUsetBasicImageBox(m_printer, i, *picture.image); c.bad())
                return failed(box, c);
        }
        if (const OFCondition c = m_stored.printSCUprintBasicFilmBox(m_printer); c.bad())
            return failed(QStringLiteral("print request"), c);
        printed = true;
        if (const OFCondition c = m_stored.printSCUdelete(m_printer); c.bad())
            return failed(QStringLiteral("deletion of the printed film session"), c);
        return {};
    }

private:
    QString layout(const std::vector<const DicomImage*>& images)
    {
        const QByteArray size = m_film.filmSize.toLatin1();
        const QByteArray magnification = m_film.magnification.toLatin1();
        const bool landscape = m_film.orientation == QLatin1String("LANDSCAPE");
        OFCondition c = m_stored.setImageDisplayFormat(
            static_cast<unsigned long>(m_film.columns), static_cast<unsigned long>(m_film.rows));
        if (c.good() && !size.isEmpty())
            c = m_stored.setFilmSizeID(size.constData());
        if (c.good() && !magnification.isEmpty())
            c = m_stored.setMagnificationType(magnification.constData());
        if (c.good())
            c = m_stored.setFilmOrientation(landscape ? DVPSF_landscape : DVPSF_portrait);
        for (const DicomImage* image : images) {
            const QByteArray uid = (image->instanceUid().isEmpty() ? newUid() : image->instanceUid()).toLatin1();
            if (c.good())
                c = m_stored.addImageBox(m_callingAe.constData(), uid.constData());
        }
        // The stored print numbers its image box positions only when it is written, and the film box it creates
        // must find them numbered.
        DcmDataset numbered;
        if (c.good())
            c = m_stored.write(numbered, OFFalse, OFTrue, OFFalse, OFTrue);
        return c.good() ? QString() : QStringLiteral("The film %1 cannot be laid out: %2")
                                          .arg(m_film.describe(), dicom::text(c));
    }

    QString failed(const QString& step, const OFCondition& c) const
    {
        return QStringLiteral("The printer refused the %1 (%2): %3").arg(step, m_film.describe(), dicom::text(c));
    }

    DVPSPrintMessageHandler& m_printer;
    const FilmSettings& m_film;
    const QByteArray m_callingAe;
    DVPSStoredPrint m_stored;
};

}

QString FilmSettings::describe() const
{
    return QStringLiteral("STANDARD\\%1,%2, %3, %4, %5")
        .arg(columns)
        .arg(rows)
        .arg(orientation, filmSize, magnification);
}

PrintScu::PrintScu(DicomNode node, DicomTimeouts timeouts) : m_node(std::move(node)), m_timeouts(timeouts) {}

PrintResult PrintScu::print(const std::vector<const DicomImage*>& images, const FilmSettings& film)
{
    PrintResult result;
    result.error = m_node.check();
    if (result.error.isEmpty() && film.imagesPerFilm() < 1)
        result.error = QStringLiteral("The film %1 holds no image.").arg(film.describe());
    if (!result.error.isEmpty())
        return result;

    dicom::prepareConnection(m_timeouts);
    DVPSPrintMessageHandler printer;
    printer.setTimeout(DIMSE_NONBLOCKING, m_timeouts.dimse);
    const OFCondition opened = printer.negotiateAssociation(nullptr, m_node.callingAe.toLatin1().constData(),
        m_node.calledAe.toLatin1().constData(), m_node.host.trimmed().toLatin1().constData(), m_node.portNumber(),
        kMaxPdu, OFFalse, OFFalse, OFFalse);
    if (opened.bad()) {
        result.error = dicom::associationError(opened, m_node);
        return result;
    }
    const size_t perFilm = static_cast<size_t>(film.imagesPerFilm());
    for (size_t first = 0; first < images.size(); first += perFilm) {
        const std::vector<const DicomImage*> onFilm(
            images.begin() + static_cast<long>(first), images.begin() + static_cast<long>(std::min(first + perFilm, images.size())));
        bool printed = false;
        const QString error = FilmPrinter(printer, film, m_node.callingAe).print(onFilm, printed);
        result.filmsPrinted += printed;
        if (!error.isEmpty()) {
            printer.abortAssociation();
            result.error = QStringLiteral("Film %1: %2").arg(first / perFilm + 1).arg(error);
            return result;
        }
    }
    printer.releaseAssociation();
    return result;
}

}
