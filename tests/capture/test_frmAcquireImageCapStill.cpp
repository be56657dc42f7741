/*
 * Tests of the still capture window opened by the study editor's first capture button, with the
 * source saved as the Test Pattern. `startCapturing` opens a new study for a given patient name.
 * The tests click the window's buttons, or press keys, and read the results back in several ways.
 * DCMTK reads the written files, and the dciodvfy and dcentvfy validators check them. The image
 * list, the viewer, the log window, the prompter and the saved video format file `mtsave.mt` are
 * also inspected. `answerFormatPage` scripts the format dialog, and `stillCaptureCounter` holds
 * the running number that ends each file name.
 */
#include "capture/VideoFormatPage.h"
#include "capture/frmAcquire.h"
#include "capture/frmAcquireImageCapStill.h"
#include "core/frmLog.h"
#include "core/frmMain.h"
#include "core/frmTransaction.h"
#include "core/modGeneral.h"
#include "images/ctlImageList.h"
#include "platform/CaptureSession.h"
#include "platform/DicomImage.h"
#include "support/CaptureStudyFixture.h"
#include "support/Dates.h"
#include "support/QtPrint.h"
#include "support/WaitFor.h"
#include "ui/VideoPreviewWidget.h"
#include "viewer/frmImageViewer.h"
#include "viewer/ops/ViewerImage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>

using platform::VideoFormat;

namespace {

class StillCapture : public CaptureStudyFixture {
protected:
    void SetUp() override
    {
        CaptureStudyFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The source is stored before frmMain is shown, so the capture windows opened later find
        // the Test Pattern.
        settings().save("RADOVURURI", "ACQUIRE", "Source", "Test Pattern");
        app().windows.show("frmMain");
    }

    frmImageViewer& viewer() { return *app().windows.get<frmImageViewer>(); }
    // Gives an empty text when the log window was never loaded, so a test that expects nothing
    // logged can compare with "".
    QString logText() { return app().windows.isLoaded("frmLog") ? app().windows.get<frmLog>()->text() : QString(); }
    QString mediaTypeFile() { return QDir(app().dataFolder).filePath("mtsave.mt"); }

    // A new study of patient 77 with accession number 88, and its "Capture Image DirectShow".
    frmAcquireImageCapStill& startCapturing(const QStringList& patientName = {"DOE", "JANE", "Q"})
    {
        newStudy(patientName).cmdCaptureImage[0]->click();
        EXPECT_TRUE(app().windows.isLoaded("frmAcquireImageCapStill"));
        return *app().windows.get<frmAcquireImageCapStill>();
    }

    QStringList filesIn(const QStringList& patterns = {"*"})
    {
        // Folders are listed as well as files, so the folders a test makes to block a write show
        // up in its before-and-after comparison.
        return QDir(tempFolder).entryList(patterns, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    static QString attribute(DcmFileFormat& file, const DcmTagKey& key)
    {
        OFString value;
        // If the attribute is missing, `value` stays empty and an empty text comes back.
        file.getDataset()->findAndGetOFStringArray(key, value);
        return QString::fromLatin1(value.c_str());
    }

    // What dciodvfy says about a file beyond naming its object: every error and warning.
    static QString validatorFindings(const QString& path)
    {
        QProcess check;
        check.start("dciodvfy", {path});
        if (!check.waitForFinished(60000))
            return "dciodvfy did not finish";
        // Both output streams are read, since the validator's findings can come on either.
        const QString report = QString::fromLocal8Bit(check.readAllStandardError() + check.readAllStandardOutput());
        QStringList findings;
        for (const QString& line : report.split('\n'))
            if (line.startsWith("Error") || line.startsWith("Warning"))
                findings << line;
        return findings.join('\n');
    }

    // What dcentvfy finds inconsistent across the files of a study.
    static QString studyFindings(const QStringList& paths)
    {
        QProcess check;
        check.start("dcentvfy", paths);
        if (!check.waitForFinished(60000))
            return "dcentvfy did not finish";
        // The whole report, trimmed, is returned, so any text at all fails a comparison with "".
        return QString::fromLocal8Bit(check.readAllStandardError() + check.readAllStandardOutput()).trimmed();
    }

    // Answers the format page with the given format.
    void answerFormatPage(const VideoFormat& format)
    {
        // A new answer replaces any earlier one for the page. `select` fails the test if the page
        // does not offer the format, and the label of that format is printed.
        answers["VideoFormatPage"] = [format](QDialog& d) {
            auto& page = static_cast<VideoFormatPage&>(d);
            EXPECT_TRUE(page.select(format)) << format.label().toStdString();
            return int(QDialog::Accepted);
        };
    }
};

// The attributes of one written still, kept so the stills can be put in capture order before they
// are compared.
struct StillFile {
    QString name;
    QString series;
    QString instance;
    QString seriesUid;
    QString studyUid;
};

}

TEST_P(StillCapture, FiveStillsInTwoSeriesBecomeValidJpegFilesShownInTheViewerAndListedAsNew)
{
    frmAcquireImageCapStill& w = startCapturing();
    EXPECT_EQ(w.windowTitle(), "Acquire Image");
    ASSERT_TRUE(w.session() && w.session()->isRunning());
    const int beepsBefore = prompter().beeps();
    const QString studyUid = editor().txtStudyUID->text();
    // The series number before any new series, from which the second series number is worked out.
    const QString firstSeries = editor().txtSeriesNum->text();

    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(w.cmdCap, Qt::LeftButton);
    QTest::mouseClick(w.cmdNewSeries, Qt::LeftButton);
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(w.cmdCap, Qt::LeftButton);
    EXPECT_EQ(prompter().messages(), QStringList());
    EXPECT_EQ(prompter().beeps() - beepsBefore, 5);

    const QStringList files = filesIn();
    ASSERT_EQ(files.size(), 5) << files.join(' ').toStdString();
    // The name is accession 88, a four-digit group and five two-digit groups joined by
    // underscores, the fixture's designator, and the running number 1 to 5 as the captured group.
    const QRegularExpression name(
        "^88-\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d_" + designatorPattern() + "-([1-5])\\.dcm$");
    QList<StillFile> stills;
    for (const QString& f : files) {
        const auto match = name.match(f);
        ASSERT_TRUE(match.hasMatch()) << f.toStdString();
        const QString path = QDir(tempFolder).filePath(f);
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(QFile::encodeName(path).constData()).good());
        OFString syntax;
        file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, syntax);
        // Each still must be stored with the `kJpegExtended` transfer syntax and as Secondary
        // Capture Image Storage.
        EXPECT_EQ(QString::fromLatin1(syntax.c_str()), platform::kJpegExtended);
        EXPECT_EQ(attribute(file, DCM_SOPClassUID), platform::kSecondaryCaptureImageStorage);
        EXPECT_EQ(attribute(file, DCM_AccessionNumber), "88");
        EXPECT_EQ(attribute(file, DCM_PatientID), "77");
        EXPECT_EQ(attribute(file, DCM_PatientName), "DOE^JANE^Q");
        // The file itself carries no Referenced File ID, although the viewer's copy of the still
        // has one holding the file name.
        EXPECT_FALSE(file.getDataset()->tagExists(DCM_ReferencedFileID));
        stills << StillFile {f, attribute(file, DCM_SeriesNumber), attribute(file, DCM_InstanceNumber),
            attribute(file, DCM_SeriesInstanceUID), attribute(file, DCM_StudyInstanceUID)};

        EXPECT_EQ(validatorFindings(path), "") << f.toStdString();
    }
    // The stills are sorted by the running number in their names, so the array follows capture
    // order whatever the timestamp text.
    std::sort(stills.begin(), stills.end(), [&](const StillFile& a, const StillFile& b) {
        return name.match(a.name).captured(1).toInt() < name.match(b.name).captured(1).toInt();
    });
    // A new series adds one to the series number and starts instance numbers again at 1. The
    // running number in the file name goes on: the fourth still is "-4" with instance "1".
    const QString secondSeries = QString::number(firstSeries.toInt() + 1);
    const QStringList series = {firstSeries, firstSeries, firstSeries, secondSeries, secondSeries};
    const QStringList instances = {"1", "2", "3", "1", "2"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(stills[i].series, series[i]);
        EXPECT_EQ(stills[i].instance, instances[i]);
        EXPECT_EQ(stills[i].studyUid, studyUid);
        // The first three stills share the Series Instance UID of still 0, the last two that of
        // still 3, and the two UIDs differ.
        EXPECT_EQ(stills[i].seriesUid, stills[i < 3 ? 0 : 3].seriesUid);
    }
    EXPECT_NE(stills[0].seriesUid, stills[3].seriesUid);

    ASSERT_TRUE(app().windows.isLoaded("frmImageViewer"));
    EXPECT_TRUE(viewer().isVisible());
    ASSERT_EQ(app().session().viewerImages().Count(), 5);
    for (int i = 0; i < 5; ++i) {
        const platform::DicomImage& shown = app().session().viewerImages().Item(i + 1)->dicom();
        // (0004,1500), the Referenced File ID, holds each viewer image's file name, so the
        // viewer's order matches capture order.
        EXPECT_EQ(shown.item(0x0004, 0x1500).text(), stills[i].name);
    }

    ctlImageList& list = imageList();
    ASSERT_EQ(list.rowCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const QStringList row = {list.cell(i, ctlImageList::Status), list.cell(i, ctlImageList::Type),
            list.cell(i, ctlImageList::FileName), list.cell(i, ctlImageList::Server),
            list.cell(i, ctlImageList::FolderServer), list.cell(i, ctlImageList::FileID),
            list.cell(i, ctlImageList::FileDir)};
        // Each row is new, of type Image, on the "localtemp" server in `tempFolder`, with no
        // folder server and no file ID.
        EXPECT_EQ(row, (QStringList {"New", "Image", stills[i].name, "localtemp", "", "", tempFolder}));
    }

    const QStringList log = logText().split('\n', Qt::SkipEmptyParts);
    // Five stills give 15 lines, three for each still as the first still's lines show: its path,
    // "Capture..." and "Capture...done.".
    ASSERT_EQ(log.size(), 15) << logText().toStdString();
    EXPECT_EQ(log[0], QDir(tempFolder).filePath(stills[0].name));
    EXPECT_EQ(log[1], "Capture...");
    EXPECT_EQ(log[2], "Capture...done.");
}

TEST_P(StillCapture, TheStillsOfAPatientWithAnAccentedNameDrawNoValidatorFindingAloneOrAsAStudy)
{
    frmAcquireImageCapStill& w = startCapturing({"NUÑEZ", "JOSÉ", "Ü"});
    // The comma and space in the editor's name become a caret in (0008,0090), the Referring
    // Physician's Name, as the check below expects.
    editor().txtDocName->setText("GÓMEZ, ANA");
    QTest::mouseClick(w.cmdCap, Qt::LeftButton);
    QTest::mouseClick(w.cmdNewSeries, Qt::LeftButton);
    QTest::mouseClick(w.cmdCap, Qt::LeftButton);
    EXPECT_EQ(prompter().messages(), QStringList());

    QStringList paths;
    for (const QString& f : filesIn({"*.dcm"}))
        paths << QDir(tempFolder).filePath(f);
    ASSERT_EQ(paths.size(), 2);
    for (const QString& path : paths) {
        EXPECT_EQ(validatorFindings(path), "") << path.toStdString();
        platform::DicomImage still;
        ASSERT_TRUE(still.read(path).ok());
        EXPECT_EQ(still.patientName(), "NUÑEZ^JOSÉ^Ü");
        EXPECT_EQ(still.item(0x0008, 0x0090).text(), "GÓMEZ^ANA");
    }
    // dcentvfy compares the two files of the study with each other, beyond what dciodvfy checks in
    // each file alone.
    EXPECT_EQ(studyFindings(paths), "");
}

TEST_P(StillCapture, ClosingStopsThePictureAndTheCountGoesOnInTheReopenedWindow)
{
    frmAcquireImageCapStill& w = startCapturing();
    QTest::mouseClick(w.cmdCap, Qt::LeftButton);
    QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
    EXPECT_EQ(w.session(), nullptr);
    // Cancelling ends the session and clears the picture's frame before the window unloads.
    EXPECT_TRUE(w.picVideo->frame().isNull());
    EXPECT_FALSE(app().windows.isLoaded("frmAcquireImageCapStill"));

    editor().cmdCaptureImage[0]->click();
    frmAcquireImageCapStill& again = *app().windows.get<frmAcquireImageCapStill>();
    // The reopened window is a new object, yet its first still is "-2" because the running number
    // is kept on the app.
    ASSERT_NE(&again, &w);
    QTest::mouseClick(again.cmdCap, Qt::LeftButton);
    EXPECT_EQ(filesIn({"*-1.dcm"}).size(), 1);
    EXPECT_EQ(filesIn({"*-2.dcm"}).size(), 1);
}

TEST_P(StillCapture, AfterTheStudyIsClosedCaptureAndNewSeriesSayWhyTheyDoNothing)
{
    frmAcquireImageCapStill& w = startCapturing();
    ASSERT_TRUE(editor().close());
    for (QPushButton* b : {w.cmdCap, w.cmdNewSeries}) {
        prompter().clear();
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(prompter().messages(), QStringList {"No study is open: open one in the study editor first."})
            << b->objectName().toStdString();
    }
    EXPECT_EQ(filesIn(), QStringList());
}

TEST_P(StillCapture, TheViewerShowsEachStillWhileTheCaptureWindowKeepsTheKeyboard)
{
    frmAcquireImageCapStill& w = startCapturing();
    // Key presses go to the focus widget, so the window must be active before the first one is
    // sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const int beepsBefore = prompter().beeps();
    // A click on "&Capture Frame" leaves the focus on it; Enter and Alt+C then capture the next stills.
    const std::pair<const char*, std::function<void()>> presses[] = {
        {"click", [&] { QTest::mouseClick(w.cmdCap, Qt::LeftButton); }},
        {"Enter", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
        {"Alt+C", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier); }},
    };
    int stills = 0;
    for (const auto& [name, press] : presses) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(QApplication::focusWidget());
        press();
        ++stills;
        // Each still is counted by its beep. Waiting for the count, rather than a fixed time, lets
        // each press be checked on its own.
        ASSERT_TRUE(waitFor([&] { return prompter().beeps() - beepsBefore == stills; }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(viewer().isVisible());
        EXPECT_EQ(app().session().viewerImages().Count(), stills);
        // Showing the viewer must not take activation or focus from the capture window, or the
        // next key press would miss `cmdCap`.
        EXPECT_EQ(QApplication::activeWindow(), &w);
        EXPECT_EQ(QApplication::focusWidget(), w.cmdCap);
    }
    EXPECT_EQ(prompter().messages(), QStringList());
}

TEST_P(StillCapture, AtTheCounterLimitTheCaptureIsRefusedAndNothingIsWritten)
{
    frmAcquireImageCapStill& w = startCapturing();
    // 32767 is the largest value a short can hold, so no running number is left.
    app().stillCaptureCounter = 32767;
    prompter().clear();
    QTest::mouseClick(w.cmdCap, Qt::LeftButton);

    ASSERT_EQ(prompter().calls.size(), 1);
    EXPECT_TRUE(prompter().calls[0].text.contains("32767")) << prompter().calls[0].text.toStdString();
    // The refusal is one prompt with no icon and no title.
    EXPECT_EQ(prompter().calls[0].icon, platform::Prompter::Icon::None);
    EXPECT_EQ(prompter().calls[0].title, std::nullopt);
    EXPECT_EQ(app().stillCaptureCounter, 32767);
    EXPECT_EQ(filesIn(), QStringList());
    // The image number stays at 0 and nothing is logged, so the refusal comes before any capture
    // step starts.
    EXPECT_EQ(editor().txtImgNum->text(), "0");
    EXPECT_EQ(imageList().rowCount(), 0);
    EXPECT_EQ(logText(), "");
}

TEST_P(StillCapture, AFailedWriteLeavesNoDicomFileNoRowAndNoViewerImage)
{
    frmAcquireImageCapStill& w = startCapturing();
    // Folders under the names the next still's file may take in the coming seconds: its write has to fail.
    const QDateTime now = QDateTime::currentDateTime();
    // Thirty seconds of possible timestamps are covered, so whichever second the still is named
    // in, its path is already a folder.
    for (int s = 0; s < 30; ++s)
        ASSERT_TRUE(QDir(tempFolder).mkdir("88-" + modGeneral::TimeStampName(now.addSecs(s)) + "-1.dcm"));
    const QStringList before = filesIn();
    prompter().clear();

    QTest::mouseClick(w.cmdCap, Qt::LeftButton);
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(prompter().beeps(), 0);
    EXPECT_EQ(imageList().rowCount(), 0);
    EXPECT_EQ(filesIn(), before);
    // The viewer takes a still only once its file is written.
    EXPECT_FALSE(app().session().viewerImages().Count() > 0);
    // Unlike the internal-card window, a failed write here still uses up running number 1, so the
    // editor shows "1".
    EXPECT_EQ(editor().txtImgNum->text(), "1");

    // The next capture takes the next running number and goes through.
    QTest::mouseClick(w.cmdCap, Qt::LeftButton);
    EXPECT_EQ(filesIn({"*-2.dcm"}).size(), 1);
    EXPECT_EQ(imageList().rowCount(), 1);
}

TEST_P(StillCapture, AStillNeverWritesOverAFileTheOtherCaptureWindowMadeInTheSameSecond)
{
    // Each capture window counts on its own, so both make "-1" names: the files of the coming seconds stand in for
    // those of the other window.
    frmAcquireImageCapStill& still = startCapturing();
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int s = 0; s < 30; ++s) {
        QFile f(QDir(tempFolder).filePath("88-" + modGeneral::TimeStampName(now.addSecs(s)) + "-1.dcm"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the other window's still");
        taken << f.fileName();
    }
    // The device list is set before `btnProceed` opens the video window, which must connect to a
    // capture device.
    app().captureDeviceNames = [] { return QStringList {"Test Pattern"}; };
    editor().btnProceed->click();
    auto* video = app().windows.get<frmAcquire>();
    ASSERT_TRUE(video->videoConnected());
    prompter().clear();

    // Both windows name their first still "-1", yet neither may write over the files made above.
    QTest::mouseClick(still.cmdCap, Qt::LeftButton);
    QTest::mouseClick(video->cmdCaptureBMP, Qt::LeftButton);
    EXPECT_EQ(prompter().messages(), QStringList());
    for (const QString& path : taken) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "the other window's still") << path.toStdString();
    }
    ASSERT_EQ(imageList().rowCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString name = imageList().cell(i, ctlImageList::FileName);
        // Both rows name files other than the "-1" ones, and each such file loads as DICOM.
        EXPECT_FALSE(name.endsWith("-1.dcm")) << name.toStdString();
        DcmFileFormat file;
        EXPECT_TRUE(file.loadFile(QFile::encodeName(QDir(tempFolder).filePath(name)).constData()).good());
    }
}

TEST_P(StillCapture, ASourceThatDoesNotExistGivesNoPictureAndACaptureSaysWhy)
{
    // A source name that no device has. The setting and the main window's label both hold it.
    settings().save("RADOVURURI", "ACQUIRE", "Source", "(select source first)");
    app().windows.get<frmMain>()->lblSource->setText("(select source first)");
    frmAcquireImageCapStill& w = startCapturing();
    EXPECT_FALSE(w.session() && w.session()->isRunning());
    EXPECT_TRUE(w.picVideo->notice().contains("(select source first)")) << w.picVideo->notice().toStdString();

    QTest::mouseClick(w.cmdCap, Qt::LeftButton);
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].contains("(select source first)")) << prompter().messages()[0].toStdString();
    EXPECT_EQ(imageList().rowCount(), 0);
    EXPECT_EQ(filesIn(), QStringList());
    // The failed capture still uses up running number 1, and the log shows "Capture..." without
    // its "done." line.
    EXPECT_EQ(app().stillCaptureCounter, 1);
    EXPECT_TRUE(logText().contains("Capture..."));
    EXPECT_FALSE(logText().contains("Capture...done."));

    // The label is read again at "Start Cap".
    app().windows.get<frmMain>()->lblSource->setText("Test Pattern");
    QTest::mouseClick(w.CMD1, Qt::LeftButton);
    ASSERT_TRUE(w.session() && w.session()->isRunning());
    EXPECT_EQ(w.picVideo->notice(), QString());
    QTest::mouseClick(w.cmdCap, Qt::LeftButton);
    EXPECT_EQ(imageList().rowCount(), 1);
}

TEST_P(StillCapture, TheFirstBuildSavesTheFormatItStreamsIn)
{
    // There is no saved format yet, so the first build has to write one.
    ASSERT_FALSE(QFile::exists(mediaTypeFile()));
    frmAcquireImageCapStill& w = startCapturing();
    const auto saved = platform::loadVideoFormat(mediaTypeFile(), nullptr);
    ASSERT_TRUE(saved);
    // The saved format is the one the session streams in.
    EXPECT_EQ(saved, w.session()->streamFormat());
}

TEST_P(StillCapture, AFormatChosenOnAPageAppliesAtTheNextStart)
{
    frmAcquireImageCapStill& w = startCapturing();
    // The size before is taken from a real frame so the test can show it does not change until the
    // next start.
    const QSize before = w.session()->grabFrame().image.size();
    ASSERT_NE(before, QSize(1024, 768));

    answerFormatPage({VideoFormat::kRaw, "YUY2", 1024, 768, 15, 1});
    QTest::mouseClick(w.cmd2, Qt::LeftButton);
    EXPECT_EQ(modalShown, QStringList {"VideoFormatPage"});
    // Accepting the page saves the format at once, while the running stream keeps its old size.
    EXPECT_EQ(platform::loadVideoFormat(mediaTypeFile(), nullptr),
        (VideoFormat {VideoFormat::kRaw, "YUY2", 1024, 768, 15, 1}));
    EXPECT_EQ(w.session()->grabFrame().image.size(), before);

    // `CMD1` restarts the session, which now streams the saved format, and the next still is 1024
    // wide.
    QTest::mouseClick(w.CMD1, Qt::LeftButton);
    EXPECT_EQ(w.session()->streamFormat(), (VideoFormat {VideoFormat::kRaw, "YUY2", 1024, 768, 15, 1}));
    QTest::mouseClick(w.cmdCap, Qt::LeftButton);
    ASSERT_EQ(app().session().viewerImages().Count(), 1);
    EXPECT_EQ(app().session().viewerImages().Item(1)->width(), 1024);

    // The grabbed frame's page: an RGB size of the source, taken by the source at its next start.
    answerFormatPage({VideoFormat::kRaw, "RGB", 640, 480, 30, 1});
    // `cmdFormat2` also takes its choice only at the next start, shown by the frame size after
    // `CMD1`.
    QTest::mouseClick(w.cmdFormat2, Qt::LeftButton);
    QTest::mouseClick(w.CMD1, Qt::LeftButton);
    EXPECT_EQ(w.session()->grabFrame().image.size(), QSize(640, 480));
}

TEST_P(StillCapture, CancellingAFormatPageKeepsTheSavedFormat)
{
    frmAcquireImageCapStill& w = startCapturing();
    const auto saved = platform::loadVideoFormat(mediaTypeFile(), nullptr);
    // No answer is scripted here, so the page is recorded as shown but not accepted, and the saved
    // format stays as it was.
    QTest::mouseClick(w.cmd2, Qt::LeftButton);
    EXPECT_EQ(modalShown, QStringList {"VideoFormatPage"});
    EXPECT_EQ(platform::loadVideoFormat(mediaTypeFile(), nullptr), saved);
}

TEST_P(StillCapture, AnAccessionNumberThatCannotNameAFileIsRefused)
{
    frmAcquireImageCapStill& w = startCapturing();
    // "../88" holds a path separator, so it cannot name a file.
    editor().txtTransNo->setText("../88");
    QTest::mouseClick(w.cmdCap, Qt::LeftButton);
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(filesIn(), QStringList());
    // The refusal comes before a running number is taken. No "88-" file appears in `tempFolder` or
    // in its parent, where the ".." would lead.
    EXPECT_EQ(app().stillCaptureCounter, 0);
    EXPECT_TRUE(QDir(QDir(tempFolder).filePath("..")).entryList({"88-*"}).isEmpty());
}

TV_DB_TEST_SUITE(StillCapture);
