/*
 * Tests ViewerPrint. filmFromOptions turns print options into a film layout and DICOM terms.
 * PrintAllImages sends the viewer's images, as many films as needed, to a dcmprscp peer that each
 * test starts in its own folder. The films that peer stores are read back with readPrintedFilms
 * and checked. This covers layout, grey values, per-film positions and refused formats. It also
 * covers a step the printer rejects, an empty viewer, a port with no listener, and stills printing
 * the same whether held in memory or read from disk.
 */
#include "viewer/ops/ViewerPrint.h"

#include "core/ops/StudySession.h"
#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include "support/DicomPeers.h"
#include "support/StoredPrints.h"
#include "support/StudyStills.h"
#include "support/TestDicomFiles.h"
#include "support/TestPatternStills.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Side length of the secondary-capture images that pattern() reproduces, giving 64 x 64 bytes.
constexpr int kSize = 64;

// Fixed loopback node, called and calling AE titles and PORTRAIT orientation; only the port,
// format, film size and magnification vary between callers.
DicomOptions printOptions(quint16 port, const QString& format, const QString& filmSize, const QString& magnification)
{
    DicomOptions options;
    options.printNode = QStringLiteral("127.0.0.1");
    options.printPort = QString::number(port);
    options.printAE = QStringLiteral("PRINTSCP");
    options.printCallingAE = QStringLiteral("DOZA");
    options.printFormat = format;
    options.printOrientation = QStringLiteral("PORTRAIT");
    options.filmSize = filmSize;
    options.magnification = magnification;
    return options;
}

// The grey values writeSecondaryCapture gives an image of that seed.
QByteArray pattern(int seed)
{
    // Each byte is (2x + y + 7 seed) modulo 256; for seed 1 at x = 3, y = 2 that is 6 + 2 + 7 =
    // 15.
    QByteArray values(kSize * kSize, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            values[y * kSize + x] = char((x * 2 + y + seed * 7) & 0xff);
    return values;
}

// The largest difference between two pictures of the same size.
int largestDifference(const QByteArray& a, const QByteArray& b)
{
    // A size mismatch starts the result at 256, above any byte difference, so every tolerance
    // check against it fails.
    int largest = a.size() == b.size() ? 0 : 256;
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(int(quint8(a[i])) - int(quint8(b[i]))));
    return largest;
}

class ViewerPrintTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Prints the viewer's images on a dcmprscp of the test's own.
    ViewerPrintOutcome printWith(const QString& format, const QString& filmSize, const QString& magnification)
    {
        QString error;
        // If the peer cannot start, its start-up error comes back as the outcome's message and
        // nothing is printed.
        auto peer = peers::startDcmprscp(dir.path(), &error);
        if (!peer)
            return {error};
        const ViewerPrintOutcome outcome =
            PrintAllImages(printOptions(peer->port(), format, filmSize, magnification), images);
        // Kept so that assertions can show what the printer logged when a print fails.
        printerSaid = peer->output();
        return outcome;
    }

    void addGreyImages(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Both the file name and the pattern seed come from the current count, so the images
            // carry seeds 0, 1, 2 and so on in order, even across several calls.
            const QString path = dir.filePath(QStringLiteral("grey%1.dcm").arg(images.Count()));
            // Here a non-empty result from writeSecondaryCapture is what counts as success.
            ASSERT_NE(peers::writeSecondaryCapture(path, peers::ImageSyntax::ExplicitLittle, images.Count()), "");
            ASSERT_EQ(images.ReadFile(path), "");
        }
    }

    QTemporaryDir dir;
    ViewerImages images;
    QString printerSaid;
};

TEST(FilmFromOptions, TakesStandardFormatsAndSendsDicomTerms)
{
    const struct {
        QString format, orientation, filmSize, magnification;
        int columns, rows;
        QString sentOrientation, sentSize, sentMagnification;
    } cases[] = {
        {"STANDARD\\1,1", "PORTRAIT", "8INX10IN", "NONE", 1, 1, "PORTRAIT", "8INX10IN", "NONE"},
        {"STANDARD\\2,3", "LANDSCAPE", "14INx17IN", "LINEAR", 2, 3, "LANDSCAPE", "14INX17IN", "BILINEAR"},
        {" standard\\3,2 ", "portrait", "", "CUBIC", 3, 2, "PORTRAIT", "", "CUBIC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        DicomOptions options = printOptions(104, c.format, c.filmSize, c.magnification);
        options.printOrientation = c.orientation;
        const FilmChoice choice = filmFromOptions(options);
        EXPECT_EQ(choice.error, "");
        EXPECT_EQ(choice.film.columns, c.columns);
        EXPECT_EQ(choice.film.rows, c.rows);
        EXPECT_EQ(choice.film.orientation, c.sentOrientation);
        EXPECT_EQ(choice.film.filmSize, c.sentSize);
        EXPECT_EQ(choice.film.magnification, c.sentMagnification);
    }
}

TEST_F(ViewerPrintTest, FormatsAndOrientationsItCannotAskForAreRefusedBeforeAnyAssociation)
{
    // This listener stands in for the printer's port, so any association attempt would show up as
    // a connection.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    addGreyImages(1);
    const struct {
        QString format, orientation, says;
    } cases[] = {
        {"STANDARD\\0,2", "PORTRAIT", "print format"}, {"STANDARD\\2", "PORTRAIT", "print format"},
        {"ROW\\1,2", "PORTRAIT", "print format"}, {"STANDARD\\11,1", "PORTRAIT", "print format"},
        {"", "PORTRAIT", "print format"}, {"STANDARD\\1,1", "SIDEWAYS", "orientation \"SIDEWAYS\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        DicomOptions options = printOptions(listener.serverPort(), c.format, "8INX10IN", "NONE");
        options.printOrientation = c.orientation;
        const ViewerPrintOutcome outcome = PrintAllImages(options, images);
        EXPECT_TRUE(outcome.message.contains(c.says)) << outcome.message.toStdString();
        EXPECT_EQ(outcome.filmsPrinted, 0);
    }
    // A single 100 ms wait after all the cases shows that none of them tried to connect.
    EXPECT_FALSE(listener.waitForNewConnection(100));
}

TEST_F(ViewerPrintTest, SevenImagesOnTwoByThreeMakeTwoFilmsAsTheOptionsAsk)
{
    // Seven images on a 2 x 3 layout of six boxes make one full film and one with a single image.
    addGreyImages(7);
    const ViewerPrintOutcome outcome = printWith("STANDARD\\2,3", "14INx17IN", "LINEAR");

    ASSERT_EQ(outcome.message, "") << printerSaid.toStdString();
    EXPECT_EQ(outcome.filmsPrinted, 2);
    const std::vector<peers::PrintedFilm> films = peers::readPrintedFilms(dir.path());
    ASSERT_EQ(films.size(), 2u);
    for (const peers::PrintedFilm& film : films) {
        EXPECT_EQ(film.displayFormat, "STANDARD\\2,3");
        EXPECT_EQ(film.orientation, "PORTRAIT");
        // The film size is sent upper-cased, and LINEAR is sent as BILINEAR, as filmFromOptions
        // does.
        EXPECT_EQ(film.filmSize, "14INX17IN");
        EXPECT_EQ(film.magnification, "BILINEAR");
    }
    ASSERT_EQ(films[0].images.size(), 6u);
    ASSERT_EQ(films[1].images.size(), 1u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const peers::PrintedImage& image = films[0].images[i];
        // Image box positions count from 1 within each film and start again on the second film.
        EXPECT_EQ(image.position, int(i) + 1);
        EXPECT_EQ(image.photometric, "MONOCHROME2");
        // A tolerance of 1 allows for rounding in the grey conversion.
        EXPECT_LE(largestDifference(image.grey, pattern(int(i))), 1);
    }
    EXPECT_EQ(films[1].images[0].position, 1);
    EXPECT_LE(largestDifference(films[1].images[0].grey, pattern(6)), 1);
}

TEST_F(ViewerPrintTest, EachImageIsPrintedAsTheGreyOfItsFirstFrameInItsOwnWindow)
{
    auto spec = [](const QString& photometric, int bits, int frames, QVector<int> samples) {
        // Each case is an 8 x 8 image of 64 pixels, given as photometric, bits per sample and
        // frame count.
        TestImageSpec image {8, 8, photometric, bits, frames};
        image.samples = samples;
        return image;
    };
    TestImageSpec windowed = spec("MONOCHROME2", 16, 1, QVector<int>(64, 1000));
    // Every pixel sits exactly on the window centre, so it is expected to print as middle grey,
    // 128.
    windowed.windowCenter = "1000";
    windowed.windowWidth = "200";
    QVector<int> rgb;
    for (int i = 0; i < 64; ++i)
        rgb << 200 << 100 << 50;
    const struct {
        const char* name;
        TestImageSpec image;
        int grey;
    } cases[] = {
        {"three frames", spec("MONOCHROME2", 8, 3, QVector<int>(64, 40) + QVector<int>(64, 120) + QVector<int>(64, 200)), 40},
        // Luminance 0.299 R + 0.587 G + 0.114 B.
        {"colour", spec("RGB", 8, 1, rgb), 124},
        {"its window's centre", windowed, 128},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".dcm");
        ASSERT_EQ(writeTestImage(path, c.image), "") << c.name;
        ASSERT_EQ(images.ReadFile(path), "") << c.name;
    }
    // A 2 x 2 layout holds all three images on one film.
    const ViewerPrintOutcome outcome = printWith("STANDARD\\2,2", "8INX10IN", "NONE");

    ASSERT_EQ(outcome.message, "") << printerSaid.toStdString();
    const std::vector<peers::PrintedFilm> films = peers::readPrintedFilms(dir.path());
    ASSERT_EQ(films.size(), 1u);
    ASSERT_EQ(films[0].images.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(films[0].images[i].photometric, "MONOCHROME2");
        EXPECT_LE(largestDifference(films[0].images[i].grey, QByteArray(64, char(cases[i].grey))), 1);
    }
}

// Stills captured since the program started, held by the viewer and never read back, print as their saved files
// read from disk do, and the print leaves them as they were.
TEST_F(ViewerPrintTest, StillsJustCapturedPrintAsTheirSavedFilesAndStayAsTheyWere)
{
    StudySession session;
    session.open(stillsStudy());
    QString error;
    const QStringList saved = captureTestPatternStills(session, dir.path(), 2, &error);
    ASSERT_EQ(saved.size(), 2) << error.toStdString();
    QList<QByteArray> before;
    for (const auto& still : session.viewerImages())
        before << heldImageBytes(*still, dir.filePath(QStringLiteral("before%1.dcm").arg(before.size())));
    for (const QString& path : saved)
        ASSERT_EQ(images.ReadFile(path), "");
    const DicomOptions options = printOptions(0, "STANDARD\\1,2", "8INX10IN", "NONE");
    // The options are captured by reference, and port 0 from printOptions is replaced with each
    // new peer's port, so the two prints differ only in folder and images.
    auto printOn = [&options](const QString& folder, const ViewerImages& toPrint, QString& said) {
        QString started;
        auto peer = peers::startDcmprscp(folder, &started);
        if (!peer)
            return ViewerPrintOutcome {started};
        DicomOptions here = options;
        here.printPort = QString::number(peer->port());
        const ViewerPrintOutcome outcome = PrintAllImages(here, toPrint);
        said = peer->output();
        return outcome;
    };
    const QString held = dir.filePath(QStringLiteral("held"));
    const QString read = dir.filePath(QStringLiteral("read"));
    // Separate folders keep each peer's stored films apart, so the in-memory print and the
    // from-disk print can be compared.
    ASSERT_TRUE(QDir().mkpath(held) && QDir().mkpath(read));

    const ViewerPrintOutcome outcome = printOn(held, session.viewerImages(), printerSaid);

    ASSERT_EQ(outcome.message, "") << printerSaid.toStdString();
    EXPECT_EQ(outcome.filmsPrinted, 1);
    ASSERT_EQ(printOn(read, images, printerSaid).message, "") << printerSaid.toStdString();
    const std::vector<peers::PrintedFilm> fromHeld = peers::readPrintedFilms(held);
    const std::vector<peers::PrintedFilm> fromFiles = peers::readPrintedFilms(read);
    ASSERT_EQ(fromHeld.size(), 1u);
    ASSERT_EQ(fromFiles.size(), 1u);
    ASSERT_EQ(fromHeld[0].images.size(), 2u);
    ASSERT_EQ(fromFiles[0].images.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // The held stills print at width 320, and each one's grey bytes must equal those of its
        // saved file's print.
        EXPECT_EQ(fromHeld[0].images[i].width, 320);
        EXPECT_EQ(fromHeld[0].images[i].grey, fromFiles[0].images[i].grey) << "image " << i + 1;
    }
    int n = 0;
    for (const auto& still : session.viewerImages()) {
        // After printing, each held image must give the same bytes as before, so printing did not
        // change it.
        EXPECT_EQ(heldImageBytes(*still, dir.filePath(QStringLiteral("after%1.dcm").arg(n))), before[n])
            << "the viewer's image " << n + 1 << " changed";
        ++n;
    }
}

TEST_F(ViewerPrintTest, AStepThePrinterRefusesIsNamedWithTheValuesSentAndNothingIsPrinted)
{
    addGreyImages(2);
    // The peer started here refuses the film box for these values, so the message names that step.
    const ViewerPrintOutcome outcome = printWith("STANDARD\\1,2", "11INX14IN", "NONE");

    EXPECT_TRUE(outcome.message.contains("film box")) << outcome.message.toStdString();
    // The values sent appear in the message as format, orientation, film size and magnification,
    // separated by commas.
    EXPECT_TRUE(outcome.message.contains("STANDARD\\1,2, PORTRAIT, 11INX14IN, NONE")) << outcome.message.toStdString();
    EXPECT_EQ(outcome.filmsPrinted, 0);
    EXPECT_TRUE(peers::readPrintedFilms(dir.path()).empty());
}

TEST_F(ViewerPrintTest, AnEmptyViewerOpensAndClosesTheAssociationPrintingNothing)
{
    // With no images, the print still returns no message and zero films, and the peer stores
    // nothing.
    const ViewerPrintOutcome outcome = printWith("STANDARD\\1,1", "8INX10IN", "NONE");

    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(outcome.filmsPrinted, 0);
    EXPECT_TRUE(peers::readPrintedFilms(dir.path()).empty());
}

TEST_F(ViewerPrintTest, APrinterNobodyAnswersIsAClearError)
{
    addGreyImages(1);
    const ViewerPrintOutcome outcome =
        PrintAllImages(printOptions(peers::freeLoopbackPort(), "STANDARD\\1,1", "8INX10IN", "NONE"), images);
    EXPECT_TRUE(outcome.message.contains("Cannot connect")) << outcome.message.toStdString();
}

}
