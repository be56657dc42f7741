// The clips of the video capture window: codec list, start, pause, resume, stop and the finished event.
#include "capture/frmAcquire.h"

#include "capture/CodecSettingsPage.h"
#include "capture/ops/AcquireChoices.h"
#include "core/ops/StudySession.h"
#include "images/ops/ImageListFile.h"
#include "platform/ClipEncoder.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/WaitCursor.h"
#include "ui/modMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

using platform::Prompter;

// Live mode is any state in which optSourceFile is unchecked, so the encode start, the button
// readiness in EncodeEnable and the automatic stop in CaptureFinished all branch on this one radio
// button.
bool frmAcquire::liveMode() const
{
    return !optSourceFile->isChecked();
}

// Encode and Capture Frame share one readiness rule, and both stay off while the encoder runs, so
// no second clip or still can start in the middle of a clip; EncodingFinished calls this last to
// restore them.
void frmAcquire::EncodeEnable()
{
    // A file clip is named at its start, so an input file is all it needs.
    const bool ready = liveMode() ? m_liveSourceAttached : !m_inputFile.isEmpty();
    cmdEncode->setEnabled(ready && !m_encoder->isEncoding());
    cmdCaptureBMP->setEnabled(ready && !m_encoder->isEncoding());
}

// Without a sound input, each audio control is disabled and shows the reason as its tooltip; with
// one, the empty string clears the tooltip.
void frmAcquire::SoundEnable()
{
    const bool sound = !m_soundInput.isEmpty();
    const QString why = sound ? QString() : QStringLiteral("The connected capture device has no sound input.");
    for (QWidget* w : std::initializer_list<QWidget*> {chkCaptureAudio, cmbAudioFormat, chkInterleave}) {
        w->setEnabled(sound);
        w->setToolTip(why);
    }
    // The interleave count follows both the sound input and its own checkbox.
    cmbInterleave->setEnabled(sound && chkInterleave->isChecked());
    UpdatePropertiesDisplay();
}

// Each row keeps three values. UserRole holds the factory key, which indexes m_codecSettings and
// becomes ClipOptions::codec. UserRole + 1 holds the about text. UserRole + 2 holds three flags in
// a fixed order (quality, data rate, key frames), which SelectCODEC reads by position.
void frmAcquire::ReloadCODECs()
{
    lstCODECs->clear();
    for (const platform::ClipCodec& codec : platform::clipCodecs()) {
        auto* item = new QListWidgetItem(codec.name, lstCODECs);
        item->setData(Qt::UserRole, codec.factory);
        item->setData(Qt::UserRole + 1, codec.about);
        item->setData(Qt::UserRole + 2, QVariantList {codec.quality, codec.dataRate, codec.keyFrames});
    }
    // After a reload no row is current, so a codec must be picked again. Until then,
    // cmdEncode_Click sends an empty codec key together with that key's settings entry.
    lstCODECs->setCurrentRow(-1);
}

void frmAcquire::SelectCODEC()
{
    const QListWidgetItem* item = lstCODECs->currentItem();
    if (!item)
        return;
    // QVariantList::value returns an invalid QVariant past the end, which converts to false, so a
    // short list disables the matching controls.
    const QVariantList takes = item->data(Qt::UserRole + 2).toList();
    const bool quality = takes.value(0).toBool();
    const bool dataRate = takes.value(1).toBool();
    const bool keyFrames = takes.value(2).toBool();
    cmdAboutCODEC->setEnabled(true);
    cmdConfigureCODEC->setEnabled(true);
    chkDatarate->setEnabled(dataRate);
    // A combo is usable only when the codec takes that setting and its checkbox is ticked, the
    // same test cmdEncode_Click applies when it reads the value.
    cmbDatarate->setEnabled(dataRate && chkDatarate->isChecked());
    chkKeyframes->setEnabled(keyFrames);
    cmbKeyframes->setEnabled(keyFrames && chkKeyframes->isChecked());
    srlQuality->setEnabled(quality);
}

void frmAcquire::cmdAboutCODEC_Click()
{
    if (const QListWidgetItem* item = lstCODECs->currentItem())
        m_app.prompter.message(item->data(Qt::UserRole + 1).toString(), Prompter::Icon::Information);
}

// Settings are stored per factory key, so each codec keeps its own choices across switches.
// operator[] creates an empty entry for a codec that was never configured, and only an accepted
// page overwrites the stored entry.
void frmAcquire::cmdConfigureCODEC_Click()
{
    const QListWidgetItem* item = lstCODECs->currentItem();
    if (!item)
        return;
    const QString factory = item->data(Qt::UserRole).toString();
    auto* page = m_app.windows.get<CodecSettingsPage>();
    page->setSettings(item->text(), platform::encoderSettings(factory), m_codecSettings[factory]);
    if (m_app.windows.showModal<CodecSettingsPage>() == QDialog::Accepted)
        m_codecSettings[factory] = page->chosen();
}

// Switching the source rebuilds the codec list, which drops the selection, and then rechecks
// whether Encode may be pressed.
void frmAcquire::sourceKind_Click()
{
    ReloadCODECs();
    EncodeEnable();
}

void frmAcquire::cmdInputFile_Click()
{
    const QString path = modXCopy::ShowOpenDialog(
        m_app.prompter, QStringLiteral("AVI files (*.avi)|*.avi"), QStringLiteral("Select Input Filename:"), QString());
    // An empty path means the dialog was cancelled, so the previous input file and its readiness
    // stay as they were.
    if (path.isEmpty())
        return;
    switch (platform::clipInputStatus(path)) {
    case platform::ClipInputStatus::Unreadable:
        m_app.prompter.message(QStringLiteral("An error occurred trying to open the specified file!"),
            Prompter::Icon::Critical, Prompter::Buttons::Ok, QStringLiteral("Error:"));
        // Clearing the input on failure makes EncodeEnable turn Encode off in file mode.
        m_inputFile.clear();
        break;
    case platform::ClipInputStatus::Unsupported:
        m_app.prompter.message(QStringLiteral("The file format is not supported!"), Prompter::Icon::Critical,
            Prompter::Buttons::Ok, QStringLiteral("Error:"));
        m_inputFile.clear();
        break;
    case platform::ClipInputStatus::Usable:
        m_inputFile = path;
        cmdInputFile->setText(path);
        break;
    }
    EncodeEnable();
}

void frmAcquire::cmdEncode_Click()
{
    const std::optional<StillFiles> files = nextFiles();
    if (!files)
        return;
    const WaitCursor wait;
    // The study is recorded at the start so that EncodingFinished can tell whether the same study
    // is still open; with no study open, a default OpenStudy supplies the uid.
    m_clipStudyUid = m_app.session().study().value_or(OpenStudy {}).studyUid;
    m_outputFilePath = m_app.g.gTempFolder;
    m_outputFilename = files->baseName + QStringLiteral(".avi");
    const QString output = QDir(m_outputFilePath).filePath(m_outputFilename);

    platform::ClipOptions options;
    if (const QListWidgetItem* item = lstCODECs->currentItem())
        options.codec = item->data(Qt::UserRole).toString();
    options.settings = m_codecSettings[options.codec];
    options.quality = srlQuality->value();
    // 0 means no forced key frames. The value is used only when the codec takes it (checkbox
    // enabled) and the user ticked it.
    options.keyFrameSeconds =
        chkKeyframes->isEnabled() && chkKeyframes->isChecked() ? cmbKeyframes->currentText().toInt() : 0;
    // The combo is read as kilobytes per second. For example, "300" becomes 300 * 1024 = 307200
    // bytes per second; 0 means no limit is asked for.
    options.bytesPerSecond =
        chkDatarate->isEnabled() && chkDatarate->isChecked() ? cmbDatarate->currentText().toInt() * 1024 : 0;
    // Sound is added only when a sound input exists (SoundEnable enables the checkbox) and the
    // user asked for it.
    if (chkCaptureAudio->isEnabled() && chkCaptureAudio->isChecked()) {
        options.soundInput = m_soundInput;
        options.soundFormat = acquireLists::audioFormatOf(cmbAudioFormat->currentIndex());
        options.interleaveFrames = chkInterleave->isChecked() ? cmbInterleave->currentText().toInt() : 0;
    }
    cmdResume->setEnabled(false);

    QString error;
    if (liveMode()) {
        // A live start needs a connected device. Without one, the stored connect error is shown
        // and the buttons are left untouched.
        if (!videoConnected()) {
            m_app.prompter.message(
                QStringLiteral("Failed to start capture!\n\n") + m_connectError, Prompter::Icon::Critical);
            return;
        }
        // Asked for, the capture waits for the user's go-ahead, as a capture driver does; a cancel starts nothing.
        if (chkHitOKToCapture->isChecked()
            && m_app.prompter.message(
                   QStringLiteral("Select OK to start capturing the video sequence to %1.").arg(output),
                   Prompter::Icon::Information, Prompter::Buttons::OkCancel, QStringLiteral("Capture"))
                != Prompter::Answer::Ok)
            return;
        error = m_encoder->startLive(session(), output, options);
    } else {
        error = m_encoder->startFile(m_inputFile, output, options);
    }
    // On a failed start, the buttons keep their pre-start state, so Encode can simply be pressed
    // again.
    if (!error.isEmpty()) {
        m_app.prompter.message(QStringLiteral("The encoding failed to start!\n\n") + error, Prompter::Icon::Critical);
        return;
    }
    // While a clip runs, only Pause and Stop are live; Cancel is off, so the window cannot be
    // closed mid-clip. The timer polls the encoder's figures until EncodingFinished stops it.
    cmdPause->setEnabled(true);
    cmdResume->setEnabled(false);
    cmdEncode->setEnabled(false);
    cmdCaptureBMP->setEnabled(false);
    cmdCancel->setEnabled(false);
    cmdStopEncoder->setEnabled(true);
    tmrStats->start();
}

void frmAcquire::tmrStats_Timer()
{
    const int seconds = m_encoder->encodedSeconds();
    // A negative value from the encoder means no figure is available. For example, progress 42
    // reads "42%" and progress -1 reads "N/A".
    lblTime->setText(seconds < 0 ? QStringLiteral("N/A") : QStringLiteral("%1 sec.").arg(seconds));
    const int progress = m_encoder->progress();
    lblProgress->setText(progress < 0 ? QStringLiteral("N/A") : QStringLiteral("%1%").arg(progress));
}

void frmAcquire::cmdPause_Click()
{
    // The guard makes a repeated click harmless; Pause and Resume then swap, so only one of them
    // is ever enabled.
    if (m_encoder->isPaused())
        return;
    m_encoder->pause();
    cmdPause->setEnabled(false);
    cmdResume->setEnabled(true);
}

void frmAcquire::cmdResume_Click()
{
    if (!m_encoder->isPaused())
        return;
    m_encoder->resume();
    cmdPause->setEnabled(true);
    cmdResume->setEnabled(false);
}

// Stopping does not finish at once. The wait frame and the WaitCursor held in m_stopping stay
// until EncodingFinished resets them, and the remaining buttons come back only there.
void frmAcquire::cmdStopEncoder_Click()
{
    cmdStopEncoder->setEnabled(false);
    cmdPause->setEnabled(false);
    fraWait->show();
    m_stopping = std::make_unique<WaitCursor>();
    m_encoder->stop();
}

void frmAcquire::CaptureFinished()
{
    // When a live capture ends on its own, it takes the same path as the Stop button. The enabled
    // check skips a second stop once Stop has been pressed, because that click disables the button
    // first.
    if (m_encoder->isEncoding() && liveMode() && cmdStopEncoder->isEnabled())
        cmdStopEncoder_Click();
}

void frmAcquire::EncodingFinished(int exitCode, const QString& error)
{
    tmrStats->stop();
    // One last poll after stopping the timer shows the final time and progress.
    tmrStats_Timer();
    cmdEncode->setEnabled(true);
    cmdPause->setEnabled(false);
    cmdResume->setEnabled(false);
    cmdStopEncoder->setEnabled(false);
    m_stopping.reset();
    fraWait->hide();
    // Only a clip that reads back is listed: a row for a broken file would look saved and is not.
    if (exitCode == 0) {
        // The path is rebuilt from the folder and name stored at the start, so it names the file
        // this encode wrote.
        const QString clip = QDir(m_outputFilePath).filePath(m_outputFilename);
        m_lastClip = clip;
        UpdatePropertiesDisplay();
        const std::optional<OpenStudy> open = m_app.session().study();
        const ImageListRow row {"New", "Video", "localtemp", "", m_outputFilePath, m_outputFilename, ""};
        // A clip from a study that has since been replaced is not added to the new study's list.
        // With no study open, open is empty, so the code falls through to addRow, and its failure
        // gives the not-open message.
        if (open && open->studyUid != m_clipStudyUid)
            m_app.prompter.message(
                QStringLiteral("The study the clip was recorded for is no longer open: the clip %1 is not listed.")
                    .arg(clip));
        else if (m_app.session().addRow(row))
            m_app.prompter.beep();
        else
            m_app.prompter.message(
                QStringLiteral("The study's image list is not open: the clip %1 is not listed.").arg(clip));
    } else {
        m_app.prompter.message(QStringLiteral("The clip could not be encoded.\n\n") + error, Prompter::Icon::Critical);
    }
    // Capture Frame and Cancel come back on, and EncodeEnable then applies the readiness rule,
    // which may turn Capture Frame off again.
    cmdCaptureBMP->setEnabled(true);
    cmdCancel->setEnabled(true);
    EncodeEnable();
}
