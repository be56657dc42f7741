/*
 * Tests of the still capture window opened by the study editor's second capture button, with the
 * device list scripted through the fixture's `devices` field. Each test opens a new study with
 * `startCapturing`, clicks the window's buttons, and then checks what came out. That covers the
 * `.dcm` files in `tempFolder` and their DICOM attributes, the image list rows, the viewer's
 * images, the prompter's messages and beeps, and the running-number counters kept on the app. The
 * window uses `driverCaptureCounter`, not `stillCaptureCounter`, and `cmd4` writes one still per
 * click once a session is running.
 */
#include "capture/CaptureWindow.h"
#include "capture/frmAcquireImage.h"
#include "capture/VideoFormatPage.h"
#include "core/frmTransaction.h"
#include "images/ctlImageList.h"
#include "platform/CaptureSession.h"
#include "platform/DicomImage.h"
#include "support/CaptureStudyFixture.h"
#include "support/DbFixture.h"
#include "ui/VideoPreviewWidget.h"
#include "viewer/frmImageViewer.h"
#include "viewer/ops/ViewerImage.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using platform::VideoFormat;

namespace {

class DriverStill : public CaptureStudyFixture {
protected:
    void SetUp() override
    {
        CaptureStudyFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The lambda reads `devices` at each call rather than copying it now, so a test can change
        // the list between two starts of the session.
        app().captureDeviceNames = [this] { return devices; };
        app().windows.show("frmMain");
    }

    // A new study of patient 77 with accession number 88, and its "Capture Image Internal Card".
    frmAcquireImage& startCapturing()
    {
        newStudy().cmdCaptureImage[1]->click();
        EXPECT_TRUE(app().windows.isLoaded("frmAcquireImage"));
        return *app().windows.get<frmAcquireImage>();
    }

    // Only `*.dcm` files directly in `tempFolder` are listed, sorted by name, so files in
    // subfolders and other files are not counted.
    QStringList stills() { return QDir(tempFolder).entryList({"*.dcm"}, QDir::Files, QDir::Name); }

    static QSize streamSize(CaptureWindow& w)
    {
        const auto format = w.session()->streamFormat();
        // Gives an empty size when the session has no stream format, so a picture of any real size
        // would not match it.
        return format ? QSize(format->width, format->height) : QSize();
    }

    static QString validatorFindings(const QString& path)
    {
        // Runs the dciodvfy validator and keeps only its lines that start with "Error" or
        // "Warning", read from both output streams. An empty result means no findings, and a run
        // longer than 60 seconds returns a non-empty text so the test's comparison fails.
        QProcess check;
        check.start("dciodvfy", {path});
        if (!check.waitForFinished(60000))
            return "dciodvfy did not finish";
        QStringList findings;
        for (const QString& line : QString::fromLocal8Bit(check.readAllStandardError() + check.readAllStandardOutput())
                                       .split('\n'))
            if (line.startsWith("Error") || line.startsWith("Warning"))
                findings << line;
        return findings.join('\n');
    }

    // The default list; a test replaces it before `startCapturing` to give a device that does not
    // exist.
    QStringList devices {"Test Pattern"};
};

}

TEST_P(DriverStill, ThreeStillsAreValidFilesOfTheStudyShownInTheViewerAndListedAsNew)
{
    frmAcquireImage& w = startCapturing();
    EXPECT_EQ(w.windowTitle(), "Acquire Image");
    EXPECT_EQ(w.Label1->text(), "Click Start Cap and  Format first.");
    ASSERT_TRUE(w.capWindow->session()->isRunning());
    const QString studyUid = editor().txtStudyUID->text();
    const QString seriesUid = editor().txtSeriesUID->text();
    // Beeps are counted from here because opening the study may already have beeped.
    const int beepsBefore = prompter().beeps();
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(w.cmd4, Qt::LeftButton);
    EXPECT_EQ(prompter().messages(), QStringList());
    // One beep for each still written.
    EXPECT_EQ(prompter().beeps() - beepsBefore, 3);

    const QStringList files = stills();
    ASSERT_EQ(files.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString path = QDir(tempFolder).filePath(files[i]);
        // A still's name starts with the accession number 88 and ends with its running number, so
        // the third still ends in "-3.dcm".
        EXPECT_TRUE(files[i].startsWith("88-") && files[i].endsWith(QString("-%1.dcm").arg(i + 1)))
            << files[i].toStdString();
        EXPECT_EQ(validatorFindings(path), "") << files[i].toStdString();
        platform::DicomImage still;
        ASSERT_TRUE(still.read(path).ok());
        // The DICOM tags (0020,000D), (0020,000E) and (0020,0013) are the Study Instance UID,
        // Series Instance UID and Instance Number; the first two must match the editor's fields.
        EXPECT_EQ(still.item(0x0020, 0x000D).text(), studyUid);
        EXPECT_EQ(still.item(0x0020, 0x000E).text(), seriesUid);
        EXPECT_EQ(still.item(0x0020, 0x0013).text(), QString::number(i + 1));
        EXPECT_EQ(imageList().cell(i, ctlImageList::Status), "New");
        EXPECT_EQ(imageList().cell(i, ctlImageList::FileName), files[i]);
    }
    EXPECT_TRUE(app().windows.get<frmImageViewer>()->isVisible());
    EXPECT_EQ(app().session().viewerImages().Count(), 3);
}

TEST_P(DriverStill, ThePictureOpensAt160By120AndTakesTheStreamsSizeAgainAfterFormat)
{
    // With a device name that matches no card, the picture stays at its opening 160 by 120 size,
    // shows a notice naming the device, and the format button stays disabled.
    devices = {"no such card"};
    frmAcquireImage& w = startCapturing();
    EXPECT_EQ(w.capWindow->picture()->size(), QSize(160, 120));
    EXPECT_TRUE(w.capWindow->picture()->notice().contains("no such card"));
    EXPECT_FALSE(w.cmd2->isEnabled());

    devices = {"Test Pattern"};
    // `CMD1` starts the session again and reads the device list afresh, which now finds the Test
    // Pattern.
    QTest::mouseClick(w.CMD1, Qt::LeftButton);
    ASSERT_TRUE(w.capWindow->session()->isRunning());
    EXPECT_EQ(w.capWindow->picture()->size(), streamSize(*w.capWindow));
    // The Test Pattern offers formats and no picture controls.
    EXPECT_TRUE(w.cmd2->isEnabled());
    EXPECT_FALSE(w.cmdSource->isEnabled());

    const VideoFormat chosen {VideoFormat::kRaw, "YUY2", 1024, 768, 15, 1};
    // The answer is keyed by the dialog's name and stands in for a person: it selects the format
    // on the page and accepts it, so no modal dialog waits.
    answers["VideoFormatPage"] = [chosen](QDialog& d) {
        EXPECT_TRUE(static_cast<VideoFormatPage&>(d).select(chosen));
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(w.cmd2, Qt::LeftButton);
    EXPECT_EQ(w.capWindow->session()->streamFormat(), chosen);
    // Choosing a format resizes both the stream and the picture, and the next still is as wide as
    // the new format.
    EXPECT_EQ(w.capWindow->picture()->size(), QSize(1024, 768));
    QTest::mouseClick(w.cmd4, Qt::LeftButton);
    ASSERT_EQ(app().session().viewerImages().Count(), 1);
    EXPECT_EQ(app().session().viewerImages().Item(1)->width(), 1024);
}

TEST_P(DriverStill, ASecondStartLeavesOneSessionAndCloseCapReleasesTheDevice)
{
    frmAcquireImage& w = startCapturing();
    // A `QPointer` turns null once its object is destroyed, so this shows that the second start
    // deleted the first session instead of keeping two.
    QPointer<platform::CaptureSession> first = w.capWindow->session();
    QTest::mouseClick(w.CMD1, Qt::LeftButton);
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(w.capWindow->session()->isRunning());

    QTest::mouseClick(w.cmd3, Qt::LeftButton);
    EXPECT_EQ(w.capWindow->session(), nullptr);
    // Nothing can be captured from a released device, and no running number is used up trying.
    EXPECT_FALSE(w.cmd4->isEnabled());
    // A test click on a disabled button emits nothing. The checks after it show that no message,
    // no file and no running number came from it.
    QTest::mouseClick(w.cmd4, Qt::LeftButton);
    EXPECT_EQ(prompter().messages(), QStringList());
    EXPECT_EQ(stills(), QStringList());
    // The counter is still 0 even after the released device was clicked.
    EXPECT_EQ(app().driverCaptureCounter, 0);

    QTest::mouseClick(w.CMD1, Qt::LeftButton);
    EXPECT_TRUE(w.cmd4->isEnabled());
    QTest::mouseClick(w.cmd4, Qt::LeftButton);
    EXPECT_EQ(stills().size(), 1);
    EXPECT_EQ(app().driverCaptureCounter, 1);
}

TEST_P(DriverStill, ClosingReleasesTheDeviceAndNumberingGoesOnAfterReopeningApartFromTheOtherWindows)
{
    // `stillCaptureCounter` is set to 7 so its staying at 7 shows this window numbers with
    // `driverCaptureCounter` alone.
    app().stillCaptureCounter = 7;
    frmAcquireImage& w = startCapturing();
    QTest::mouseClick(w.cmd4, Qt::LeftButton);
    QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
    EXPECT_FALSE(app().windows.isLoaded("frmAcquireImage"));
    EXPECT_EQ(w.capWindow->session(), nullptr);

    // The study editor stays open after the capture window closes, so its button opens a fresh
    // capture window on the same study.
    editor().cmdCaptureImage[1]->click();
    QTest::mouseClick(app().windows.get<frmAcquireImage>()->cmd4, Qt::LeftButton);
    const QStringList files = stills();
    ASSERT_EQ(files.size(), 2);
    // The counter outlives the window: the first still is "-1" and the one taken after reopening
    // is "-2".
    EXPECT_TRUE(files.filter(QRegularExpression("-1\\.dcm$")).size() == 1) << files.join(' ').toStdString();
    EXPECT_TRUE(files.filter(QRegularExpression("-2\\.dcm$")).size() == 1) << files.join(' ').toStdString();
    EXPECT_EQ(app().stillCaptureCounter, 7);
    EXPECT_EQ(app().driverCaptureCounter, 2);
}

TEST_P(DriverStill, AStillThatCannotBeWrittenLeavesNoViewerImageAndNoRow)
{
    frmAcquireImage& w = startCapturing();
    // The folder is made under `tempFolder`, so stills written to it would not be listed by
    // `stills()`; the last check looks inside it directly.
    const QString folder = QDir(tempFolder).filePath("readonly");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A mode does not stop the superuser: the kernel's own read-only folder stands in then.
    app().g.gTempFolder = QFileInfo(folder).isWritable() ? QStringLiteral("/sys") : folder;
    prompter().clear();
    // The counter is a short, read before the click to show that a failed write leaves it as it
    // was.
    const short number = app().driverCaptureCounter;

    QTest::mouseClick(w.cmd4, Qt::LeftButton);
    // One message reports the failure, and there is no beep, no image list row and no viewer
    // image.
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(app().driverCaptureCounter, number) << "a still that failed uses no running number";
    EXPECT_EQ(prompter().beeps(), 0);
    EXPECT_EQ(imageList().rowCount(), 0);
    EXPECT_EQ(app().session().viewerImages().Count(), 0);
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_P(DriverStill, WithoutAStudyOrAtTheCounterLimitNothingIsCaptured)
{
    frmAcquireImage& w = startCapturing();
    // 32767 is the largest value a short can hold, so there is no next running number and the
    // capture is refused with a message naming the limit.
    app().driverCaptureCounter = 32767;
    QTest::mouseClick(w.cmd4, Qt::LeftButton);
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].contains("32767"));

    app().driverCaptureCounter = 0;
    // Closing the editor leaves no open study. Capture and new series then each give the same
    // message, two in all, and neither writes a file nor uses a number.
    ASSERT_TRUE(editor().close());
    prompter().clear();
    for (QPushButton* b : {w.cmd4, w.cmdNewSeries})
        QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(prompter().messages(), QStringList(2, "No study is open: open one in the study editor first."));
    EXPECT_EQ(stills(), QStringList());
    EXPECT_EQ(app().driverCaptureCounter, 0);
}

TV_DB_TEST_SUITE(DriverStill);
