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
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QLineEdit>

bool ctlImageList::takeImported(const ImportedFile& file)
{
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

void ctlImageList::cmdImportnon_Click()
{
    const QString path = modXCopy::ShowOpenDialog(
        m_app.prompter, QStringLiteral("DICOM IMAGES (*.DCM)|*.dcm"), QStringLiteral("Import DICOM File"), {});
    if (path.isEmpty())
        return;
    const WaitCursor wait;
    takeImported(ImportDicomFile(path));
}

void ctlImageList::cmdImport_Click()
{
    const QString path = modXCopy::ShowOpenDialog(m_app.prompter,
        QStringLiteral("Pictures & Cine (*.bmp,*.dib,*.jpg,*.avi)|*.bmp;*.dib;*.jpg;*.avi"),
        QStringLiteral("Import non-DICOM File"), {});
    if (path.isEmpty())
        return;
    StudySession& session = m_app.session();
    if (!session.study())
        return;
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
    m_app.links().showViewer();
}

void ctlImageList::appendProgress(const QString& line)
{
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
    const OpenStudy started = *session.study();
    // The events handled between files may close this list or its study: the import stops before its next row.
    const QPointer<ctlImageList> alive(this);
    const auto sameStudy = [&session, &started] {
        return session.study() && session.study()->transNo == started.transNo
            && session.study()->studyUid == started.studyUid;
    };

    FolderImportSteps steps;
    steps.progress = [this](const QString& line) { appendProgress(line); };
    steps.imported = [this](ImportedFile file) { takeImported(file); };
    steps.carryOn = [&alive, &sameStudy, &session] {
        QCoreApplication::processEvents();
        return alive && sameStudy() && !session.importStopped();
    };
    HeldButtons held;
    held.hold({cmdSave, cmdDel, cmdSendToPACS, cmdBurn, cmdImportnon, cmdImport, cmdImportFolder});
    session.setImporting(true);
    const FolderImportResult result = ImportFolder(txtFolder->text(), steps);
    session.setImporting(false);
    if (alive)
        held.release();
    if (alive && !result.error.isEmpty())
        m_app.prompter.message(result.error);
}
