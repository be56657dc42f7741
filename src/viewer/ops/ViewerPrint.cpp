/*
 * Turns the DICOM options into DICOM film settings and prints every viewer image with them.
 * PrintAllImages runs filmFromOptions first and returns its error before the printer is contacted.
 * Otherwise it collects a pointer to each image's DicomImage and hands them, with the film, to a
 * PrintScu on the print node of the options. The print's error and film count become the outcome.
 */
#include "viewer/ops/ViewerPrint.h"

#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <QRegularExpression>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxColumnsOrRows = 10;

QString term(const QString& text)
{
    return text.trimmed().toUpper();
}

}

FilmChoice filmFromOptions(const DicomOptions& options)
{
    FilmChoice choice;
    // The match runs on trimmed, upper-cased text, so "standard\3,2 " becomes "STANDARD\3,2" and
    // gives 3 columns and 2 rows. The doubled backslash in the literal stands for one literal
    // backslash.
    static const QRegularExpression standard(QStringLiteral("^STANDARD\\\\(\\d{1,2}),(\\d{1,2})$"));
    const QRegularExpressionMatch format = standard.match(term(options.printFormat));
    // Without a match the captures are empty and toInt gives 0, which the range check below also
    // refuses.
    const int columns = format.captured(1).toInt();
    const int rows = format.captured(2).toInt();
    // "STANDARD\11,2" matches the pattern but is refused, because 11 is above kMaxColumnsOrRows.
    // "STANDARD\0,1" is refused because 0 is below 1.
    if (!format.hasMatch() || columns < 1 || rows < 1 || columns > kMaxColumnsOrRows || rows > kMaxColumnsOrRows) {
        choice.error = QStringLiteral("The print format \"%1\" is not STANDARD\\columns,rows with 1 to %2 columns "
                                      "and rows.")
                           .arg(options.printFormat)
                           .arg(kMaxColumnsOrRows);
        return choice;
    }
    choice.film.columns = columns;
    choice.film.rows = rows;
    choice.film.orientation = term(options.printOrientation);
    if (choice.film.orientation != QLatin1String("PORTRAIT") && choice.film.orientation != QLatin1String("LANDSCAPE")) {
        choice.error = QStringLiteral("The orientation \"%1\" is neither PORTRAIT nor LANDSCAPE.")
                           .arg(options.printOrientation);
        return choice;
    }
    choice.film.filmSize = term(options.filmSize);
    choice.film.magnification = term(options.magnification);
    if (choice.film.magnification == QLatin1String("LINEAR"))
        choice.film.magnification = QStringLiteral("BILINEAR");
    return choice;
}

ViewerPrintOutcome PrintAllImages(const DicomOptions& options, const ViewerImages& images)
{
    const FilmChoice choice = filmFromOptions(options);
    // A refused setting ends the print here, before any association.
    if (!choice.error.isEmpty())
        return {choice.error};
    std::vector<const platform::DicomImage*> dicom;
    for (const auto& image : images)
        dicom.push_back(&std::as_const(image->dicom()));
    const platform::PrintResult result = platform::PrintScu(printNode(options)).print(dicom, choice.film);
    return {result.error, result.filmsPrinted};
}
