/*
 * Brings files into the open study from outside: one DICOM file, one picture or clip converted
 * into the study, or every DICOM file of a folder. Each import ends in takeImported, which appends
 * the row to the session and hands the image to the viewer; the grid follows through rowAdded. The
 * folder import runs with the list's buttons held and the session flagged as importing. It handles
 * events between files and stops once the list is gone, the study changed, or a stop was asked
 * for.
 */
#include "images/ctlImageList.h"

#include "core/ops/StudySession.h"
#include "images/ops/PictureImport.h"
#include "platform/Prompter.h"
#include "ui/AppContext.h"
#include "ui/HeldButtons.h"
#include "ui/Links.h"
#include "ui/WaitCursor.h"
#include "ui/modMain.h"
#include "viewer/ops/ViewerImages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QLineEdit>

#include <algorithm>

bool ctlImageList::takeImported(const ImportedFile& file)
{
    // A failed import is said and adds nothing.
    if (!file.ok()) {
        m_app.prompter.message(file.error);
        return false;
    }
    StudySession& session = m_app.session();
    session.addRow(file.row);
    session.viewerImages().Add(file.image);
    if (!file.note.isEmpty())
        modMain::LogMessage(m_app, file.note);
    return true;
}

void ctlImageList::takeImportedDicom(const ImportedFile& file)
{
    // Only a file that was listed while a study is open is checked for its patient.
    if (!takeImported(file) || !m_app.session().study())
        return;
    // A file from elsewhere keeps its own patient; one that is not the study's is listed, and the log says so.
    if (const QString line = otherPatientLine(file, m_app.session().study()->hospNum); !line.isEmpty())
        modMain::LogMessage(m_app, line);
}

void ctlImageList::cmdImportnon_Click()
{
    const QString path = modXCopy::ShowOpenDialog(
        m_app.prompter, QStringLiteral("DICOM IMAGES (*.DCM)|*.dcm"), QStringLiteral("Import DICOM File"), {});
    if (path.isEmpty())
        return;
    const WaitCursor wait;
    takeImportedDicom(ImportDicomFile(path));
}

void ctlImageList::cmdImport_Click()
{
    // The converted file carries the study's patient: the study is checked and saved first, as for a capture.
    if (!m_app.links().holdStudyForImages())
        return;
    const QString path = modXCopy::ShowOpenDialog(
        m_app.prompter, nonDicomDialogFilter(), QStringLiteral("Import non-DICOM File"), {});
    StudySession& session = m_app.session();
    // The dialog handles events, so the study is checked again after it.
    if (path.isEmpty() || !session.study())
        return;
    // A copy goes to the conversion; its image number is written back to the session only after
    // the conversion succeeded.
    OpenStudy study = *session.study();
    ImportedFile file;
    {
        const WaitCursor wait;
        file = ImportNonDicomFile(path, study, m_app.g.gCompanyName, m_app.g.gTempFolder);
    }
    if (!file.ok()) {
        m_app.prompter.message(file.error);
        return;
    }
    session.setImageNumber(study.imageNumber);
    takeImported(file);
    // A converted picture is shown in the viewer, unlike a DICOM import.
    m_app.links().showViewer();
}

void ctlImageList::appendProgress(const QString& line)
{
    // The line goes at the end wherever the user left the cursor.
    Text1->moveCursor(QTextCursor::End);
    Text1->insertPlainText(QStringLiteral("\n") + line);
    // The insert scrolls only as far as the cursor's line shows in part: the last line is shown whole.
    Text1->verticalScrollBar()->setValue(Text1->verticalScrollBar()->maximum());
}

void ctlImageList::cmdImportFolder_Click()
{
    StudySession& session = m_app.session();
    if (!session.study())
        return;
    // The study at the start, compared by accession number and Study UID after each file.
    const OpenStudy started = *session.study();
    // The events handled between files may close this list or its study: the import stops before its next row.
    const QPointer<ctlImageList> alive(this);
    const auto sameStudy = [&session, &started] {
        return session.study() && session.study()->transNo == started.transNo
            && session.study()->studyUid == started.studyUid;
    };

    const ImageStation station = m_app.imageStation();
    FolderImportSteps steps;
    steps.progress = [this](const QString& line) { appendProgress(line); };
    steps.imported = [this](ImportedFile file) { takeImportedDicom(file); };
    steps.carryOn = [&alive, &sameStudy, &session] {
        QCoreApplication::processEvents();
        // Checked after each round of events; any false stops the import before its next row.
        return alive && sameStudy() && !session.importStopped();
    };
    // Lets the import pass over a file already listed; absolute paths are compared, so two
    // spellings of one path match.
    steps.pathListed = [&session, &station](const QString& path) {
        const QString file = QFileInfo(path).absoluteFilePath();
        return std::any_of(session.rows().begin(), session.rows().end(), [&](const ImageListRow& row) {
            return QFileInfo(rowFilePath(row, station)).absoluteFilePath() == file;
        });
    };
    // An instance the viewer already holds, by its UID.
    steps.instanceListed = [&session](const QString& uid) { return session.viewerImages().holds(uid); };
    HeldButtons held;
    // Held so the list's own actions cannot run while events are handled during the import.
    held.hold({cmdSave, cmdDel, cmdSendToPACS, cmdBurn, cmdImportnon, cmdImport, cmdImportFolder});
    const QString typedFolder = txtFolder->text();
    session.setImporting(true);
    const FolderImportResult result = ImportFolder(typedFolder, steps);
    // The flag is cleared after the run, however it ended.
    session.setImporting(false);
    // The buttons and the message box belong to this list, so they are touched only while it
    // lives.
    if (alive)
        held.release();
    if (alive && !result.error.isEmpty())
        m_app.prompter.message(result.error);
    if (result.stopped) {
        if (alive)
            appendProgress(result.stoppedLine());
        modMain::LogMessage(
            m_app, QStringLiteral("Import of %1: %2").arg(folderToImport(typedFolder), result.stoppedLine()));
    }
}
