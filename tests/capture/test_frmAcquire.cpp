/*
 * Drives the Acquire window from end to end, with a test pattern as the capture device. Each test
 * opens a new study, works frmAcquire through its buttons, function keys and saved settings, and
 * then checks the results. It looks at the files written to the temporary folder, the rows of the
 * study's image list, the prompter's messages and the saved settings. The VideoCapture fixture
 * narrows the device list and shows the main window first. Its helpers read an image-list row as
 * seven cells, list the temporary files and stop a clip, waiting until the encoder has finished.
 * Dialogs are answered through the answers map, keyed by dialog class name, while clips and stills
 * are read back from disk to check what was recorded.
 */
#include "capture/CodecSettingsPage.h"
#include "capture/VideoFormatPage.h"
#include "capture/frmAcquire.h"
#include "capture/frmPresets.h"
#include "core/frmOptions.h"
#include "core/frmTransaction.h"
#include "images/ctlImageList.h"
#include "platform/CaptureSession.h"
#include "platform/ClipEncoder.h"
#include "platform/DicomImage.h"
#include "platform/SoundInputs.h"
#include "support/CaptureStudyFixture.h"
#include "support/ClipFixture.h"
#include "support/Dates.h"
#include "support/DemuxedClip.h"
#include "support/StandInCard.h"
#include "support/VideoFormats.h"
#include "support/WaitFor.h"
#include "ui/VideoPreviewWidget.h"
#include "viewer/frmImageViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>

namespace {

class VideoCapture : public CaptureStudyFixture {
protected:
    void SetUp() override
    {
        CaptureStudyFixture::SetUp();
        // HasFatalFailure is true when the base SetUp stopped on an ASSERT; returning here keeps
        // this SetUp from working on a half-built application.
        if (HasFatalFailure())
            return;
        // A camera of this machine is no part of the test: the test pattern is the one device.
        app().captureDeviceNames = [] { return QStringList {"Test Pattern"}; };
        app().windows.show("frmMain");
    }

    // A new study of patient 77 with accession number 88, and its "Capture Video".
    frmAcquire& startCapturing()
    {
        newStudy().btnProceed->click();
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void and this helper returns a reference.
        EXPECT_TRUE(app().windows.isLoaded("frmAcquire"));
        return *app().windows.get<frmAcquire>();
    }

    QStringList filesIn(const QStringList& patterns = {"*"})
    {
        // Only plain files, sorted by name, so an empty folder gives an empty list and two
        // listings of the same files compare equal.
        return QDir(tempFolder).entryList(patterns, QDir::Files, QDir::Name);
    }

    QStringList row(int i)
    {
        ctlImageList& list = imageList();
        // The cells are in column order Status, Type, Server, FolderServer, FileDir, FileName,
        // FileID, so in later tests row(i)[1] is the type, row(i)[4] the folder and row(i)[5] the
        // file name.
        return {list.cell(i, ctlImageList::Status), list.cell(i, ctlImageList::Type),
            list.cell(i, ctlImageList::Server), list.cell(i, ctlImageList::FolderServer),
            list.cell(i, ctlImageList::FileDir), list.cell(i, ctlImageList::FileName),
            list.cell(i, ctlImageList::FileID)};
    }

    // Stops the clip and waits for its finished event.
    void stopClip(frmAcquire& w)
    {
        QTest::mouseClick(w.cmdStopEncoder, Qt::LeftButton);
        // Just after the click, either the wait frame is showing or the encoder has already
        // stopped; both are accepted.
        EXPECT_TRUE(w.fraWait->isVisible() || !w.encoder().isEncoding());
        // The clip counts as finished when the encoder is idle and Encode is enabled again; the
        // wait gives up after 20 s.
        ASSERT_TRUE(waitFor([&] { return !w.encoder().isEncoding() && w.cmdEncode->isEnabled(); }, 20000));
    }

    static QString attribute(DcmFileFormat& file, const DcmTagKey& key)
    {
        OFString value;
        // Reads from the dataset, not the meta header; value starts empty, so a tag that is not
        // there comes back as an empty QString.
        file.getDataset()->findAndGetOFStringArray(key, value);
        return QString::fromLatin1(value.c_str());
    }
};

}

TEST_P(VideoCapture, FirstOpeningConnectsTheTestPatternWithTheDefaultChoices)
{
    frmAcquire& w = startCapturing();
    EXPECT_EQ(w.windowTitle(), "Acquire");
    EXPECT_FALSE(w.fraOptions->isVisibleTo(&w));
    EXPECT_EQ(w.cmbDevices->currentText(), "[Test Pattern] Ver. 1.0");
    EXPECT_EQ(w.cmbResolution->currentText(), "Default");
    // Ten resolution entries, with "Default" as the current one; later tests save these as list
    // positions.
    EXPECT_EQ(w.cmbResolution->count(), 10);
    // 37 audio formats with index 0 chosen; entries 6 and 33 fix how rate, bit depth and channels
    // are written in the list.
    EXPECT_EQ(w.cmbAudioFormat->count(), 37);
    EXPECT_EQ(w.cmbAudioFormat->itemText(6), "11.025 KHz, 8 Bit, Stereo");
    EXPECT_EQ(w.cmbAudioFormat->itemText(33), "48 KHz, 8 Bit, Mono");
    EXPECT_EQ(w.cmbAudioFormat->currentIndex(), 0);
    EXPECT_EQ(w.cmbDatarate->currentText(), "300");
    EXPECT_EQ(w.cmbKeyframes->currentText(), "8");
    EXPECT_EQ(w.cmbInterleave->currentText(), "1");
    EXPECT_EQ(w.lstCODECs->currentRow(), 0);
    EXPECT_EQ(w.lstCODECs->item(0)->text(), "Motion JPEG (jpegenc)");
    EXPECT_FALSE(w.chkCaptureAudio->isChecked());
    EXPECT_FALSE(w.chkHitOKToCapture->isChecked());
    // The test pattern's sound is a test tone: its choices are open, the interleave list while it is ticked.
    for (QWidget* sound : std::initializer_list<QWidget*> {w.chkCaptureAudio, w.cmbAudioFormat, w.chkInterleave})
        EXPECT_TRUE(sound->isEnabled()) << sound->objectName().toStdString();
    EXPECT_FALSE(w.cmbInterleave->isEnabled());
    w.chkInterleave->setChecked(true);
    EXPECT_TRUE(w.cmbInterleave->isEnabled());
    // The capture parameters show the capture layer's values; the hidden boxes wait for a still and a clip.
    EXPECT_EQ(w.cmbTimeLimit->currentText(), "0");
    EXPECT_EQ(w.cmbFrameRate->currentText(), "30");
    EXPECT_FALSE(w.txtBMPFile->isVisibleTo(&w));
    EXPECT_FALSE(w.txtAVIFile->isVisibleTo(&w));
    EXPECT_EQ(w.txtAVIFile->text(), "");

    ASSERT_TRUE(w.videoConnected());
    // Frames reach the preview asynchronously, so the test waits for the first one before judging
    // the connected state.
    ASSERT_TRUE(waitFor([&] { return !w.actiVideoX1->frame().isNull(); }));
    EXPECT_EQ(w.lblVideoConnected->text(), "Video Connected");
    EXPECT_TRUE(w.optDisplayPreview->isChecked());
    EXPECT_FALSE(w.cmdConnect->isEnabled());
    EXPECT_TRUE(w.cmdDisconnect->isEnabled());
    // Idle and connected: both capture buttons are on; stop, pause and resume are off; of the
    // device dialogs only the format dialog is open.
    const std::pair<QPushButton*, bool> enabled[] = {{w.cmdEncode, true}, {w.cmdCaptureBMP, true},
        {w.cmdStopEncoder, false}, {w.cmdPause, false}, {w.cmdResume, false}, {w.cmdCancel, true},
        {w.cmdDisplayDialog, false}, {w.cmdSourceDialog, false}, {w.cmdFormatDialog, true}};
    for (const auto& [button, on] : enabled)
        EXPECT_EQ(button->isEnabled(), on) << button->objectName().toStdString();
    EXPECT_EQ(prompter().messages(), QStringList());
}

TEST_P(VideoCapture, StillClipStillShareOneCounterAndTheClipIsListedOnlyWhenFinished)
{
    frmAcquire& w = startCapturing();
    w.cmbResolution->setCurrentText("640x480");
    // cmdSelect reconnects with the chosen size, and the grabbed frame proves the device runs at
    // 640x480 before anything is recorded.
    QTest::mouseClick(w.cmdSelect, Qt::LeftButton);
    ASSERT_EQ(w.session().grabFrame().image.size(), QSize(640, 480));
    const QString studyUid = editor().txtStudyUID->text();
    // A baseline, because only the beeps of the three captures below are counted.
    const int beepsBefore = prompter().beeps();

    // The still takes counter 1; the clip started next takes 2.
    QTest::mouseClick(w.cmdCaptureBMP, Qt::LeftButton);
    QTest::mouseClick(w.cmdEncode, Qt::LeftButton);
    ASSERT_TRUE(w.encoder().isEncoding());
    // While a clip records, both capture buttons and Cancel are off, and only stop and pause are
    // on.
    const std::pair<QPushButton*, bool> encoding[] = {{w.cmdEncode, false}, {w.cmdCaptureBMP, false},
        {w.cmdCancel, false}, {w.cmdStopEncoder, true}, {w.cmdPause, true}, {w.cmdResume, false}};
    for (const auto& [button, on] : encoding)
        EXPECT_EQ(button->isEnabled(), on) << button->objectName().toStdString();
    // Twenty frames before pausing and forty in all, so the clip has pictures on both sides of the
    // F11 pause and F12 resume.
    ASSERT_TRUE(waitFor([&] { return w.encoder().framesPushed() >= 20; }, 10000));
    QTest::keyClick(&w, Qt::Key_F11);
    EXPECT_TRUE(w.encoder().isPaused());
    EXPECT_TRUE(w.cmdResume->isEnabled());
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_FALSE(w.encoder().isPaused());
    ASSERT_TRUE(waitFor([&] { return w.encoder().framesPushed() >= 40; }, 10000));
    // Still encoding: nothing is listed yet but the still.
    EXPECT_EQ(imageList().rowCount(), 1);
    stopClip(w);
    // Read after the stop, this is the final frame count that the file is compared with.
    const qint64 frames = w.encoder().framesPushed();
    QTest::mouseClick(w.cmdCaptureBMP, Qt::LeftButton);
    EXPECT_EQ(prompter().messages(), QStringList());
    // One beep for each capture: two stills and one clip.
    EXPECT_EQ(prompter().beeps() - beepsBefore, 3);
    EXPECT_EQ(w.lblProgress->text(), "N/A");

    const QRegularExpression name(
        "^88-\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d_" + designatorPattern() + "-([1-3])\\.(dcm|avi)$");
    QStringList kinds(3);
    for (const QString& f : filesIn()) {
        const auto match = name.match(f);
        ASSERT_TRUE(match.hasMatch()) << f.toStdString();
        // The counter picks the slot: a name ending in "-2.avi" sets kinds[1] to "avi".
        kinds[match.captured(1).toInt() - 1] = match.captured(2);
    }
    // Still, clip, still numbered 1, 2, 3 shows that the three captures draw from one counter.
    EXPECT_EQ(kinds, (QStringList {"dcm", "avi", "dcm"}));

    ASSERT_EQ(imageList().rowCount(), 3);
    const QString clip = filesIn({"*.avi"}).value(0);
    // The clip sits at row 1, between the stills, because it is listed when it finishes, after the
    // first still and before the second; FolderServer and FileID stay empty.
    EXPECT_EQ(row(1), (QStringList {"New", "Video", "localtemp", "", tempFolder, clip, ""}));
    const ClipFacts facts = readClip(QDir(tempFolder).filePath(clip));
    ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
    EXPECT_EQ(facts.videoCaps, "image/jpeg");
    EXPECT_EQ(QSize(facts.width, facts.height), QSize(640, 480));
    // The file holds the encoder's frames to within one, and its length is within 34 ms, about one
    // frame at 30 fps (1000 / 30 ≈ 33.3): 60 frames, for example, should last 2000 ms.
    EXPECT_NEAR(facts.frames, frames, 1);
    EXPECT_NEAR(facts.durationMs, frames * 1000 / 30, 34);
    // The statistics keep the finished clip's length.
    EXPECT_EQ(w.lblTime->text(), QString("%1 sec.").arg(facts.durationMs / 1000));

    const QStringList stills = filesIn({"*.dcm"});
    ASSERT_EQ(stills.size(), 2);
    QStringList instanceUids;
    for (int i = 0; i < 2; ++i) {
        // Sorted by name, the first still sorts first, as its counter (1) and time are both lower,
        // so it matches row 0; the second matches row 2.
        EXPECT_EQ(row(i == 0 ? 0 : 2), (QStringList {"New", "Image", "localtemp", "", tempFolder, stills[i], ""}));
        const QString path = QDir(tempFolder).filePath(stills[i]);
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(QFile::encodeName(path).constData()).good());
        OFString syntax;
        file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, syntax);
        // The transfer syntax is read from the file's meta information, not from the dataset.
        EXPECT_EQ(QString::fromLatin1(syntax.c_str()), platform::kJpegExtended);
        EXPECT_EQ(attribute(file, DCM_StudyInstanceUID), studyUid);
        EXPECT_EQ(attribute(file, DCM_SeriesInstanceUID), editor().txtSeriesUID->text());
        // Patient and study attributes come from the study the fixture opened, so each still
        // carries the editor's data.
        EXPECT_EQ(attribute(file, DCM_PatientName), "DOE^JANE^Q");
        EXPECT_EQ(attribute(file, DCM_PatientBirthDate), "19800501");
        EXPECT_EQ(attribute(file, DCM_StudyID), "88");
        EXPECT_EQ(attribute(file, DCM_IssuerOfPatientID), "GENERAL HOSPITAL");
        instanceUids << attribute(file, DCM_SOPInstanceUID);
        QProcess check;
        // dciodvfy checks the file against the DICOM object definitions; any "Error" in either
        // output stream fails the test, and the wait gives up after 60 s.
        check.start("dciodvfy", {path});
        ASSERT_TRUE(check.waitForFinished(60000));
        const QString report = QString::fromLocal8Bit(check.readAllStandardError() + check.readAllStandardOutput());
        EXPECT_FALSE(report.contains("Error")) << report.toStdString();
    }
    // Both stills share study and series but each has its own SOP instance UID.
    EXPECT_NE(instanceUids[0], instanceUids[1]);
    // The viewer holds the stills without being shown.
    auto* viewer = app().windows.get<frmImageViewer>();
    // The viewer session holds both stills although its window is not shown.
    EXPECT_EQ(app().session().viewerImages().Count(), 2);
    EXPECT_FALSE(viewer->isVisible());
}

TEST_P(VideoCapture, FailedStartsAndUnusableInputsSayWhyAndListNothing)
{
    frmAcquire& w = startCapturing();
    QTemporaryDir inputs;
    // Plain text under an .avi name, so the failure has to come from the content and not from the
    // extension.
    const QString text = inputs.filePath("notes.avi");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no video here\n");
    f.close();

    w.optSourceFile->click();
    // With a file as the source, no codec row is selected and Encode stays off until an input is
    // accepted.
    EXPECT_EQ(w.lstCODECs->currentRow(), -1);
    EXPECT_FALSE(w.cmdEncode->isEnabled());
    struct Case {
        QString path;
        QString message;
    };
    const Case cases[] = {{inputs.filePath("missing.avi"), "An error occurred trying to open the specified file!"},
        {text, "The file format is not supported!"}};
    for (const Case& c : cases) {
        prompter().clear();
        // The prompter hands this path to the file dialog the button opens.
        prompter().type(c.path);
        QTest::mouseClick(w.cmdInputFile, Qt::LeftButton);
        ASSERT_EQ(prompter().messages(), QStringList {c.message});
        EXPECT_EQ(prompter().calls.back().title, std::optional<QString>("Error:"));
        // After a failed open no input file is kept, so Encode stays disabled.
        EXPECT_EQ(w.inputFile(), "");
        EXPECT_FALSE(w.cmdEncode->isEnabled());
    }
    // Cancelling the dialog changes nothing.
    prompter().clear();
    QTest::mouseClick(w.cmdInputFile, Qt::LeftButton);
    EXPECT_EQ(prompter().messages(), QStringList());

    // A live start without a device gives its message, consumes a number and lists nothing.
    w.optSourceVfW->click();
    // Command1 disconnects the device, as the label below confirms.
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(w.lblVideoConnected->text(), "Video Not Connected");
    QTest::mouseClick(w.cmdConnect, Qt::LeftButton);
    EXPECT_FALSE(w.cmdEncode->isEnabled());
    prompter().clear();
    // F8 with no connected device shows nothing, writes no file, adds no row and leaves the
    // counter at 0.
    QTest::keyClick(&w, Qt::Key_F8);
    EXPECT_EQ(prompter().messages(), QStringList());
    EXPECT_EQ(app().videoCaptureCounter, 0);
    EXPECT_EQ(imageList().rowCount(), 0);
    EXPECT_EQ(filesIn(), QStringList());
}

TEST_P(VideoCapture, AFileIsReencodedAndListedWhenItsEndIsReached)
{
    frmAcquire& w = startCapturing();
    QTemporaryDir inputs;
    const QString input = inputs.filePath("in.avi");
    // recordTestClip returns an empty string when the input clip was written.
    ASSERT_EQ(recordTestClip(input, 800), "");
    w.optSourceFile->click();
    prompter().type(input);
    QTest::mouseClick(w.cmdInputFile, Qt::LeftButton);
    // The button's caption becomes the accepted path.
    EXPECT_EQ(w.cmdInputFile->text(), input);
    ASSERT_TRUE(w.cmdEncode->isEnabled());
    QTest::mouseClick(w.cmdEncode, Qt::LeftButton);
    // No stop is pressed: the clip is listed once the input's end is reached, waiting up to 20 s.
    ASSERT_TRUE(waitFor([&] { return imageList().rowCount() == 1; }, 20000));
    EXPECT_EQ(row(0)[1], "Video");
    // Every input frame is re-encoded, so the output has as many frames as the input.
    EXPECT_EQ(readClip(QDir(tempFolder).filePath(row(0)[5])).frames, readClip(input).frames);
    EXPECT_TRUE(w.cmdCancel->isEnabled());
}

TEST_P(VideoCapture, AClipWhoseLiveSourceEndsIsFinishedAndListedAsAtStop)
{
    standInCard::install();
    // standInCard::install makes a second device available, and the list gives it index 1.
    app().captureDeviceNames = [] { return QStringList {"Test Pattern", standInCard::kName}; };
    frmAcquire& w = startCapturing();
    w.cmbDevices->setCurrentIndex(1);
    QTest::mouseClick(w.cmdSelect, Qt::LeftButton);
    ASSERT_TRUE(w.videoConnected()) << w.connectError().toStdString();
    QTest::mouseClick(w.cmdEncode, Qt::LeftButton);
    ASSERT_TRUE(w.encoder().isEncoding());
    ASSERT_TRUE(waitFor([&] { return w.encoder().framesPushed() >= 10; }, 10000));

    // Unplugging ends the live source while the clip records.
    standInCard::unplug();
    // With no stop click, the clip is still closed off and listed, as it would be at a stop.
    ASSERT_TRUE(waitFor([&] { return !w.encoder().isEncoding() && imageList().rowCount() == 1; }, 20000));
    EXPECT_EQ(row(0)[1], "Video");
    EXPECT_TRUE(readClip(QDir(tempFolder).filePath(row(0)[5])).ok());
    EXPECT_FALSE(w.videoConnected());
    EXPECT_EQ(w.lblVideoConnected->text(), "Video Not Connected");
    EXPECT_FALSE(w.fraWait->isVisible());
    // Command2 is one of the connect buttons, so it is on again after the device went away.
    const std::pair<QPushButton*, bool> enabled[] = {{w.cmdStopEncoder, false}, {w.cmdPause, false},
        {w.cmdResume, false}, {w.cmdCancel, true}, {w.Command2, true}};
    for (const auto& [button, on] : enabled)
        EXPECT_EQ(button->isEnabled(), on) << button->objectName().toStdString();
}

TEST_P(VideoCapture, HitOkToCaptureWaitsForTheUsersGoAheadBeforeALiveClip)
{
    frmAcquire& w = startCapturing();
    w.chkHitOKToCapture->setChecked(true);
    prompter().clear();
    // With Cancel as the answer, the prompt shown before the clip starts stops it from starting.
    prompter().answer(platform::Prompter::Answer::Cancel);
    QTest::mouseClick(w.cmdEncode, Qt::LeftButton);
    ASSERT_EQ(prompter().calls.size(), 1);
    EXPECT_TRUE(prompter().calls[0].text.startsWith("Select OK to start capturing the video sequence to "));
    EXPECT_EQ(prompter().calls[0].buttons, platform::Prompter::Buttons::OkCancel);
    // A cancelled prompt starts nothing and leaves Encode and Cancel enabled.
    EXPECT_FALSE(w.encoder().isEncoding());
    EXPECT_TRUE(w.cmdEncode->isEnabled());
    EXPECT_TRUE(w.cmdCancel->isEnabled());

    prompter().clear();
    // After clear the answer is no longer Cancel, so the same single prompt now lets the clip
    // start.
    QTest::mouseClick(w.cmdEncode, Qt::LeftButton);
    EXPECT_EQ(prompter().calls.size(), 1);
    ASSERT_TRUE(w.encoder().isEncoding());
    ASSERT_TRUE(waitFor([&] { return w.encoder().framesPushed() >= 5; }, 10000));
    stopClip(w);
    EXPECT_EQ(imageList().rowCount(), 1);
}

TEST_P(VideoCapture, ClosingWhileEncodingFinishesAndListsTheClip)
{
    frmAcquire& w = startCapturing();
    QTest::mouseClick(w.cmdEncode, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w.encoder().framesPushed() >= 10; }, 10000));
    // "Close" waits for the clip; closing the window does not.
    QTest::keyClick(&w, Qt::Key_F3);
    EXPECT_TRUE(app().windows.isLoaded("frmAcquire"));
    // Closing the window itself does not wait for the stop button: the window unloads and the clip
    // is still finished and listed.
    w.close();
    EXPECT_FALSE(app().windows.isLoaded("frmAcquire"));
    ASSERT_EQ(imageList().rowCount(), 1);
    EXPECT_TRUE(readClip(QDir(tempFolder).filePath(row(0)[5])).ok());
}

// Closing the study while its clip records: the clip is finished and listed in it first, then the question about
// the study's new images counts it, so the user decides over it as over a still.
TEST_P(VideoCapture, ClosingTheEditorWhileAClipRecordsFinishesAndListsItBeforeAsking)
{
    // A server folder with a store directory, so that answering Yes below has somewhere to save
    // the study's images.
    app().g.gServerName = QDir(app().dataFolder).filePath("server");
    ASSERT_TRUE(QDir().mkpath(app().g.gServerName + "/store"));
    frmAcquire& w = startCapturing();
    QTest::mouseClick(w.cmdEncode, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w.encoder().framesPushed() >= 10; }, 10000));

    prompter().clear();
    prompter().answer(platform::Prompter::Answer::Cancel);
    // Cancel keeps the study open, but by then the clip has already been stopped and listed, so
    // Encode is enabled again.
    EXPECT_FALSE(editor().close());
    EXPECT_FALSE(w.encoder().isEncoding());
    EXPECT_TRUE(w.cmdEncode->isEnabled());
    ASSERT_EQ(imageList().rowCount(), 1);
    const QString clip = row(0)[5];
    EXPECT_EQ(row(0), (QStringList {"New", "Video", "localtemp", "", tempFolder, clip, ""}));
    EXPECT_TRUE(clip.startsWith("88-")) << clip.toStdString();
    EXPECT_TRUE(readClip(QDir(tempFolder).filePath(clip)).ok());
    // The count in this question includes the clip listed just before it.
    EXPECT_EQ(prompter().messages(),
        QStringList {"This study has 1 new image(s) that are not saved in the image store.\n\n"
                     "Yes saves them now, No discards them, Cancel goes back to the study."});

    prompter().answer(platform::Prompter::Answer::Yes);
    // Yes saves the study: one pacs.tblFile row, with the study's trans_no 88 and the clip's file
    // name.
    ASSERT_TRUE(editor().close());
    const platform::SqlResult stored = db().query("SELECT trans_no, filename FROM pacs.tblFile");
    ASSERT_EQ(stored.rows.size(), 1);
    EXPECT_EQ(stored.text(0, "trans_no"), "88");
    EXPECT_EQ(stored.text(0, "filename"), clip);

    // The next clip is of the study open now and is listed there.
    frmTransaction& next = newStudy({"ROE", "RICHARD", ""});
    next.txtTransNo->setText("89");
    next.btnProceed->click();
    QTest::mouseClick(w.cmdEncode, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w.encoder().framesPushed() >= 10; }, 10000));
    stopClip(w);
    ASSERT_EQ(imageList().rowCount(), 1);
    // The clip's name takes the open study's accession, 89 and no longer 88.
    EXPECT_TRUE(row(0)[5].startsWith("89-"));
}

TEST_P(VideoCapture, TheDeviceIsNotChangedUnderAClipBeingRecorded)
{
    frmAcquire& w = startCapturing();
    // The size the clip will record, taken before the 640x480 request below.
    const QSize recorded = w.session().grabFrame().image.size();
    QTest::mouseClick(w.cmdEncode, Qt::LeftButton);
    ASSERT_TRUE(w.encoder().isEncoding());
    w.cmbResolution->setCurrentText("640x480");
    // Reconnect, disconnect and connect are each tried while the clip records.
    for (QPushButton* b : {w.cmdSelect, w.Command1, w.Command2}) {
        prompter().clear();
        const qint64 frames = w.encoder().framesPushed();
        b->click();
        // Said, not done: the clip goes on with its pictures.
        EXPECT_EQ(prompter().messages().size(), 1) << b->objectName().toStdString();
        EXPECT_TRUE(w.videoConnected());
        // Each attempt gives one message and changes nothing: the device stays connected at the
        // recorded size.
        EXPECT_EQ(w.session().grabFrame().image.size(), recorded);
        EXPECT_FALSE(w.cmdCaptureBMP->isEnabled());
        // Ten more frames after each click show the clip kept recording.
        EXPECT_TRUE(waitFor([&] { return w.encoder().framesPushed() >= frames + 10; }, 10000))
            << b->objectName().toStdString();
    }
    stopClip(w);
    ASSERT_EQ(imageList().rowCount(), 1);
    const ClipFacts facts = readClip(QDir(tempFolder).filePath(row(0)[5]));
    ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
    // The file has the size that was current when recording began.
    EXPECT_EQ(QSize(facts.width, facts.height), recorded);

    // With the clip finished the device changes again.
    prompter().clear();
    QTest::mouseClick(w.cmdSelect, Qt::LeftButton);
    EXPECT_EQ(prompter().messages(), QStringList());
    // Once the clip has stopped, the same cmdSelect applies the 640x480 request that was refused
    // during the clip.
    EXPECT_EQ(w.session().grabFrame().image.size(), QSize(640, 480));
}

TEST_P(VideoCapture, TheChoicesAreSavedAtClosingAndRestoredAtOpening)
{
    frmAcquire& w = startCapturing();
    w.chkShowOptions->setChecked(true);
    w.cmbAudioFormat->setCurrentIndex(36);
    w.chkCaptureAudio->setChecked(true);
    w.chkHitOKToCapture->setChecked(true);
    w.cmbResolution->setCurrentText("320x240");
    w.close();
    // Values are saved as text; Device and Resolution are list positions, so 320x240 is saved as
    // "7".
    const std::pair<const char*, const char*> saved[] = {{"ShowOptions", "1"}, {"Device", "0"}, {"Audio", "36"},
        {"CaptureAudio", "1"}, {"HitOKToCapture", "1"}, {"Resolution", "7"}, {"Type", "0"}};
    for (const auto& [key, value] : saved)
        EXPECT_EQ(settings().get("TevranTalvinorex", "Codec", key), value) << key;

    // btnProceed on the editor opens a new Acquire window, which reads the saved choices.
    editor().btnProceed->click();
    frmAcquire& again = *app().windows.get<frmAcquire>();
    EXPECT_TRUE(again.fraOptions->isVisibleTo(&again));
    EXPECT_EQ(again.cmbAudioFormat->currentIndex(), 36);
    EXPECT_TRUE(again.chkCaptureAudio->isChecked());
    EXPECT_TRUE(again.chkHitOKToCapture->isChecked());
    EXPECT_EQ(again.cmbResolution->currentText(), "320x240");
    // The restored resolution is applied to the device, not just shown in the list.
    EXPECT_EQ(again.session().grabFrame().image.size(), QSize(320, 240));
    again.close();

    // A device that is gone selects none and connects nothing; a bad index keeps a list's default.
    settings().save("TevranTalvinorex", "Codec", "Device", "5");
    // 99 is past the 37 audio entries, so the list keeps index 0.
    settings().save("TevranTalvinorex", "Codec", "Audio", "99");
    editor().btnProceed->click();
    frmAcquire& third = *app().windows.get<frmAcquire>();
    EXPECT_EQ(third.cmbDevices->currentIndex(), -1);
    EXPECT_FALSE(third.videoConnected());
    EXPECT_EQ(third.cmbAudioFormat->currentIndex(), 0);
    EXPECT_EQ(third.lblVideoConnected->text(), "Video Not Connected");
    EXPECT_EQ(prompter().messages(), QStringList());
}

TEST_P(VideoCapture, EveryConnectLeavesTheWindowReadyToCaptureAClip)
{
    frmAcquire& w = startCapturing();
    // Command2 and cmdSelect are both used to connect; Command1 disconnects before each try.
    for (QPushButton* connectButton : {w.Command2, w.cmdSelect}) {
        const std::string name = connectButton->objectName().toStdString();
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        EXPECT_FALSE(w.videoConnected());
        EXPECT_EQ(w.lblVideoConnected->text(), "Video Not Connected");
        EXPECT_FALSE(w.cmdEncode->isEnabled());
        QTest::mouseClick(connectButton, Qt::LeftButton);
        ASSERT_TRUE(w.videoConnected()) << name;
        EXPECT_EQ(w.lblVideoConnected->text(), "Video Connected") << name;
        // The connected label is coloured with RGB 255, 0, 0.
        EXPECT_TRUE(w.lblVideoConnected->styleSheet().contains("255, 0, 0")) << name;
        EXPECT_FALSE(w.cmdConnect->isEnabled()) << name;
        EXPECT_TRUE(w.cmdDisconnect->isEnabled()) << name;
        EXPECT_TRUE(w.cmdCaptureBMP->isEnabled()) << name;
        ASSERT_TRUE(w.cmdEncode->isEnabled()) << name;
        // Back in the window after the device dialog, F8 starts a clip.
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F8);
        ASSERT_TRUE(w.encoder().isEncoding()) << name;
        ASSERT_TRUE(waitFor([&] { return w.encoder().framesPushed() >= 5; }, 10000));
        stopClip(w);
    }
    // Neither connect path opens the driver selection window or any modal dialog.
    EXPECT_FALSE(app().windows.isLoaded("frmSelectDriver"));
    EXPECT_EQ(modalShown, QStringList());
    // One clip for each connect button.
    EXPECT_EQ(imageList().rowCount(), 2);
}

TEST_P(VideoCapture, AFormatChosenInTheFormatDialogAppliesToTheRunningDevice)
{
    frmAcquire& w = startCapturing();
    const platform::VideoFormat wanted {platform::VideoFormat::kRaw, "YUY2", 320, 240, 15, 1};
    QStringList offeredSizes;
    // The answer records every size the page offers, selects the wanted format, and then presses
    // OK; select reports whether the page could pick it.
    answers["VideoFormatPage"] = [&](QDialog& d) {
        auto& page = static_cast<VideoFormatPage&>(d);
        for (int i = 0; i < page.cboSize->count(); ++i)
            offeredSizes << page.cboSize->itemText(i);
        EXPECT_TRUE(page.select(wanted));
        page.cmdOk->click();
        return page.result();
    };
    QTest::mouseClick(w.cmdFormatDialog, Qt::LeftButton);
    EXPECT_TRUE(offeredSizes.contains("320x240"));
    ASSERT_TRUE(w.videoConnected());
    // The running stream takes exactly the chosen format and delivers 320x240 frames.
    EXPECT_EQ(w.session().streamFormat(), wanted);
    EXPECT_EQ(w.session().grabFrame().image.size(), QSize(320, 240));
    EXPECT_EQ(w.lblVideoConnected->text(), "Video Connected");

    // Cancelled, it changes nothing.
    answers["VideoFormatPage"] = [](QDialog& d) {
        auto& page = static_cast<VideoFormatPage&>(d);
        page.cboSize->setCurrentText("640x480");
        page.cmdCancel->click();
        return page.result();
    };
    // btnFormatDialog opens the same page; a cancelled page leaves the stream as it was and shows
    // no message.
    QTest::mouseClick(w.btnFormatDialog, Qt::LeftButton);
    EXPECT_EQ(w.session().streamFormat(), wanted);
    EXPECT_EQ(prompter().messages(), QStringList());
}

TEST_P(VideoCapture, PresetsKeepTheStreamedFormatAndLoadItIntoTheRunningDevice)
{
    frmAcquire& w = startCapturing();
    w.cmbResolution->setCurrentText("160x120");
    QTest::mouseClick(w.cmdSelect, Qt::LeftButton);
    // The format that is actually streamed, taken after connecting at 160x120.
    const auto streamed = w.session().streamFormat();
    ASSERT_TRUE(streamed);

    QStringList prompts;
    // The answer records the page's prompt, picks slot 3 and confirms.
    answers["frmPresets"] = [&](QDialog& d) {
        auto& presets = static_cast<frmPresets&>(d);
        prompts << presets.lblFormat->text();
        presets.cmbPresets->setCurrentIndex(3);
        presets.cmdOK->click();
        return presets.result();
    };
    QTest::mouseClick(w.cmdSavePreset, Qt::LeftButton);
    // The slot keeps the streamed format's text form under TestGUI/Preset3.
    EXPECT_EQ(settings().get("TevranTalvinorex", "TestGUI", "Preset3"), streamed->toText());

    w.cmbResolution->setCurrentText("320x240");
    QTest::mouseClick(w.cmdSelect, Qt::LeftButton);
    // Reconnecting at 320x240 changes the stream, so the load below has something to restore.
    ASSERT_NE(w.session().streamFormat(), streamed);
    QTest::mouseClick(w.cmdLoadPreset, Qt::LeftButton);
    EXPECT_EQ(w.session().streamFormat(), streamed);
    // The label shows whether the dialog was opened to save or to load.
    EXPECT_EQ(prompts, (QStringList {"Select Preset format to save:", "Select Preset format to load:"}));

    // An empty slot keeps the dialog open with the load message.
    answers["frmPresets"] = [&](QDialog& d) {
        auto& presets = static_cast<frmPresets&>(d);
        presets.cmbPresets->setCurrentIndex(7);
        presets.cmdOK->click();
        EXPECT_TRUE(presets.isVisible() || presets.result() != QDialog::Accepted);
        // The answer rejects the dialog itself, since OK on an empty slot does not close it.
        return int(QDialog::Rejected);
    };
    prompter().clear();
    QTest::mouseClick(w.cmdLoadPreset, Qt::LeftButton);
    EXPECT_EQ(prompter().messages(), QStringList {"Preset Format 7 is empty: no format was saved into it."});

    // A slot that holds no format this window can take keeps the load message.
    settings().save("TevranTalvinorex", "TestGUI", "Preset7", "no format");
    prompter().clear();
    QTest::mouseClick(w.cmdLoadPreset, Qt::LeftButton);
    // Text that reads as no format gives a load error instead of being applied.
    EXPECT_EQ(prompter().messages(), QStringList {"An error occured trying to load the selected preset format!"});
}

TEST_P(VideoCapture, ThePresetDialogIsWideEnoughForItsTitle)
{
    frmAcquire& w = startCapturing();
    answers["frmPresets"] = [&](QDialog& d) {
        d.show();
        // The dialog is at least 150 pixels wider than the title text.
        EXPECT_GE(d.width(), d.fontMetrics().horizontalAdvance(d.windowTitle()) + 150);
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(w.cmdLoadPreset, Qt::LeftButton);
}

TEST_P(VideoCapture, MaintenanceModeTracesTheStillWithTheListsOwnTracesBetweenFourAndFive)
{
    frmAcquire& w = startCapturing();
    app().windows.show("frmOptions");
    // The option is ticked in the open Options window and applies at once to the next still.
    app().windows.get<frmOptions>()->chkDebugMode->setChecked(true);
    prompter().clear();
    QTest::mouseClick(w.cmdCaptureBMP, Qt::LeftButton);
    ASSERT_EQ(imageList().rowCount(), 1);
    const QString base = QFileInfo(imageList().cell(0, ctlImageList::FileName)).completeBaseName();
    const QString dcmPath = QDir(tempFolder).filePath(base + ".dcm");
    EXPECT_EQ(prompter().messages(),
        (QStringList {"1", "2", dcmPath, "3", "3.5", base, "1.2.840.10008.1.2.4.51", "4", "A",
            QStringList {row(0)[0], row(0)[1], row(0)[5], row(0)[2], "", "", row(0)[4]}.join(" -- "), "b", "5", "6"}));
}

TEST_P(VideoCapture, AStillWhoseFileCannotBeWrittenIsNeitherListedNorShown)
{
    frmAcquire& w = startCapturing();
    const QString gone = QDir(tempFolder).filePath("gone");
    // The temporary folder points to a subfolder that does not exist, so the still cannot be
    // written.
    app().g.gTempFolder = gone;
    prompter().clear();
    QTest::mouseClick(w.cmdCaptureBMP, Qt::LeftButton);
    ASSERT_EQ(prompter().messages().size(), 1);
    // One message, naming the folder; no beep, no row and no viewer image.
    EXPECT_TRUE(prompter().messages()[0].contains(gone)) << prompter().messages()[0].toStdString();
    EXPECT_EQ(prompter().beeps(), 0);
    EXPECT_EQ(imageList().rowCount(), 0);
    EXPECT_EQ(app().session().viewerImages().Count(), 0);

    // With the folder back the next still goes through and is shown once.
    app().g.gTempFolder = tempFolder;
    prompter().clear();
    QTest::mouseClick(w.cmdCaptureBMP, Qt::LeftButton);
    EXPECT_EQ(prompter().messages(), QStringList());
    EXPECT_EQ(imageList().rowCount(), 1);
    EXPECT_EQ(app().session().viewerImages().Count(), 1);
}

TEST_P(VideoCapture, AtTheCounterLimitNothingIsCapturedAndTheReasonIsShown)
{
    frmAcquire& w = startCapturing();
    // At 32767 both the still and the clip button refuse, with a message that names that value.
    app().videoCaptureCounter = 32767;
    for (QPushButton* b : {w.cmdCaptureBMP, w.cmdEncode}) {
        prompter().clear();
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(prompter().messages().size(), 1);
        EXPECT_TRUE(prompter().messages()[0].contains("32767"));
    }
    EXPECT_FALSE(w.encoder().isEncoding());
    // The counter does not move, and no file is written.
    EXPECT_EQ(app().videoCaptureCounter, 32767);
    EXPECT_EQ(filesIn(), QStringList());

    app().videoCaptureCounter = 0;
    // An accession holding "../" also stops the still with one message, and the counter stays at
    // 0.
    editor().txtTransNo->setText("../88");
    prompter().clear();
    QTest::mouseClick(w.cmdCaptureBMP, Qt::LeftButton);
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(app().videoCaptureCounter, 0);
}

TV_DB_TEST_SUITE(VideoCapture);

TEST_P(VideoCapture, EveryRequestedResolutionConnectsTheTestPatternAtThatSize)
{
    frmAcquire& w = startCapturing();
    for (int i = 0; i < w.cmbResolution->count(); ++i) {
        const QString entry = w.cmbResolution->itemText(i);
        SCOPED_TRACE(entry.toStdString());
        w.cmbResolution->setCurrentIndex(i);
        QTest::mouseClick(w.cmdSelect, Qt::LeftButton);
        ASSERT_TRUE(w.videoConnected()) << w.connectError().toStdString();
        const QSize size = w.session().grabFrame().image.size();
        // "Default" asks for no particular size, so only the named entries are compared with the
        // frame size.
        if (entry != "Default")
            EXPECT_EQ(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), entry);
        // The label stays empty when the device delivers the size that was asked for.
        EXPECT_EQ(w.lblResolution->text(), "");
    }
    EXPECT_EQ(prompter().messages(), QStringList());
}

TEST_P(VideoCapture, ADeviceOfOneSizeSendsItForAnyRequestAndTheWindowSaysSo)
{
    standInCard::install();
    app().captureDeviceNames = [] { return QStringList {"Test Pattern", standInCard::kName}; };
    frmAcquire& w = startCapturing();
    w.cmbDevices->setCurrentIndex(1);
    w.cmbResolution->setCurrentText("640x480");
    QTest::mouseClick(w.cmdSelect, Qt::LeftButton);
    ASSERT_TRUE(w.videoConnected()) << w.connectError().toStdString();
    // The second device sends 320x240 whatever size is asked for; the window explains this in
    // lblResolution instead of a message box.
    EXPECT_EQ(w.session().grabFrame().image.size(), QSize(320, 240));
    EXPECT_EQ(w.lblResolution->text(), "640x480 is not offered: the device sends 320x240.");
    EXPECT_EQ(prompter().messages(), QStringList());
    // The card brings no sound of its own: the sound choices are open only where the station has a sound input.
    EXPECT_EQ(w.chkCaptureAudio->isEnabled(), !platform::soundInputOf(standInCard::kName).isEmpty());
}

TEST_P(VideoCapture, AFailedConnectKeepsTheLastWorkingOneAndIsNotSaved)
{
    app().captureDeviceNames = [] { return QStringList {"Test Pattern", "Unplugged Camera"}; };
    frmAcquire& w = startCapturing();
    w.cmbResolution->setCurrentText("240x180");
    // A working connection at 240x180, which the failed attempt below must leave in place.
    QTest::mouseClick(w.cmdSelect, Qt::LeftButton);
    ASSERT_TRUE(w.videoConnected());
    prompter().clear();

    w.cmbDevices->setCurrentIndex(1);
    w.cmbResolution->setCurrentText("80x60");
    // Connecting to the second name fails and gives one message starting with the driver error
    // text.
    QTest::mouseClick(w.cmdSelect, Qt::LeftButton);
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].startsWith(
        "An error occured attempting to connect to the specified device driver!"));
    // The previous connection is kept, and the device and resolution lists go back to its values.
    EXPECT_TRUE(w.videoConnected());
    EXPECT_EQ(w.session().grabFrame().image.size(), QSize(240, 180));
    EXPECT_EQ(w.cmbDevices->currentIndex(), 0);
    EXPECT_EQ(w.cmbResolution->currentText(), "240x180");
    EXPECT_EQ(w.lblVideoConnected->text(), "Video Connected");
    w.close();
    // Only the last working choice is saved: device 0 and resolution position 6, which is 240x180.
    EXPECT_EQ(settings().get("TevranTalvinorex", "Codec", "Device"), "0");
    EXPECT_EQ(settings().get("TevranTalvinorex", "Codec", "Resolution"), "6");

    // A saved choice that cannot connect fails once, with the message, and is not saved again.
    settings().save("TevranTalvinorex", "Codec", "Device", "1");
    prompter().clear();
    editor().btnProceed->click();
    frmAcquire& again = *app().windows.get<frmAcquire>();
    EXPECT_FALSE(again.videoConnected());
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(again.cmbResolution->currentText(), "Default");
    again.close();
    EXPECT_EQ(settings().get("TevranTalvinorex", "Codec", "Resolution"), "0");
}

TEST_P(VideoCapture, AClipWithSoundHasTheChosenFormatAsLongAsItsPictures)
{
    frmAcquire& w = startCapturing();
    w.chkCaptureAudio->setChecked(true);
    w.cmbAudioFormat->setCurrentText("22.050 KHz, 16 Bit, Stereo");
    // chkParamCaptureAudio follows chkCaptureAudio.
    EXPECT_TRUE(w.chkParamCaptureAudio->isChecked());
    QTest::mouseClick(w.cmdEncode, Qt::LeftButton);
    ASSERT_TRUE(w.encoder().isEncoding());
    ASSERT_TRUE(waitFor([&] { return w.encoder().framesPushed() >= 15; }, 10000));
    QTest::mouseClick(w.cmdPause, Qt::LeftButton);
    // A 500 ms pause in the middle of the clip.
    QTest::qWait(500);
    QTest::mouseClick(w.cmdResume, Qt::LeftButton);
    const qint64 resumed = w.encoder().framesPushed();
    ASSERT_TRUE(waitFor([&] { return w.encoder().framesPushed() >= resumed + 15; }, 10000));
    stopClip(w);
    ASSERT_EQ(imageList().rowCount(), 1);
    const QString path = QDir(tempFolder).filePath(row(0)[5]);
    // txtAVIFile shows the full path of the clip just listed.
    EXPECT_EQ(w.txtAVIFile->text(), path);
    const ClipFacts facts = readClip(path);
    ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
    ASSERT_TRUE(facts.hasAudio);
    // "22.050 KHz, 16 Bit, Stereo" becomes 16-bit little-endian samples, 22050 Hz and 2 channels.
    EXPECT_EQ(facts.audioFormat, "S16LE");
    EXPECT_EQ(facts.audioRate, 22050);
    EXPECT_EQ(facts.audioChannels, 2);
    // Even across the pause, the sound's length matches the pictures' length (frames × 1000 / 30)
    // within about one frame.
    EXPECT_NEAR(facts.audioMs(), facts.frames * 1000 / 30, 34);
    EXPECT_EQ(prompter().messages(), QStringList());

    // Unticked, the next clip is silent.
    w.chkCaptureAudio->setChecked(false);
    QTest::mouseClick(w.cmdEncode, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w.encoder().framesPushed() >= 10; }, 10000));
    stopClip(w);
    ASSERT_EQ(imageList().rowCount(), 2);
    EXPECT_FALSE(readClip(QDir(tempFolder).filePath(row(1)[5])).hasAudio);
}

TEST_P(VideoCapture, TheEncodersOwnSettingsAreChosenOnItsPageAndUsedByTheNextClip)
{
    frmAcquire& w = startCapturing();
    w.chkShowOptions->setChecked(true);
    ASSERT_TRUE(w.cmdConfigureCODEC->isEnabled());
    // setQuality builds a dialog answer that checks the quality spin box's 0 to 100 range, sets
    // the value and returns the given result.
    const auto setQuality = [](int value, int answer) {
        return [value, answer](QDialog& dialog) {
            auto* quality = qobject_cast<QSpinBox*>(static_cast<CodecSettingsPage&>(dialog).field("quality"));
            EXPECT_NE(quality, nullptr);
            if (!quality)
                return int(QDialog::Rejected);
            EXPECT_EQ(quality->minimum(), 0);
            EXPECT_EQ(quality->maximum(), 100);
            quality->setValue(value);
            return answer;
        };
    };
    answers["CodecSettingsPage"] = setQuality(12, QDialog::Accepted);
    QTest::mouseClick(w.cmdCompressionDialog, Qt::LeftButton);
    // cmdCompressionDialog opens the codec's settings page as the only modal dialog.
    EXPECT_EQ(modalShown, QStringList {"CodecSettingsPage"});
    // The page's setting goes over the slider's quality.
    QTest::mouseClick(w.cmdEncode, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w.encoder().framesPushed() >= 10; }, 10000));
    stopClip(w);
    // Bytes per frame of the clip made at quality 12.
    const double low = double(QFileInfo(QDir(tempFolder).filePath(row(0)[5])).size()) / w.encoder().framesPushed();

    // A cancelled page changes nothing; the next one that is accepted does.
    answers["CodecSettingsPage"] = setQuality(60, QDialog::Rejected);
    QTest::mouseClick(w.cmdConfigureCODEC, Qt::LeftButton);
    answers["CodecSettingsPage"] = [](QDialog& dialog) {
        EXPECT_EQ(qobject_cast<QSpinBox*>(static_cast<CodecSettingsPage&>(dialog).field("quality"))->value(), 12);
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(w.cmdConfigureCODEC, Qt::LeftButton);
    answers["CodecSettingsPage"] = setQuality(95, QDialog::Accepted);
    QTest::mouseClick(w.cmdConfigureCODEC, Qt::LeftButton);
    QTest::mouseClick(w.cmdEncode, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w.encoder().framesPushed() >= 10; }, 10000));
    stopClip(w);
    const double high = double(QFileInfo(QDir(tempFolder).filePath(row(1)[5])).size()) / w.encoder().framesPushed();
    // At an accepted 95, each frame takes more than twice the bytes it took at 12.
    EXPECT_GT(high, low * 2);
}
