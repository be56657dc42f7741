/*
 * Tests importing into the transaction editor's image list: single DICOM files, JPEG pictures
 * converted into DICOM files in the temporary folder, and whole folders. Each test runs signed in,
 * with a temporary disk, a "pacstemp" temporary folder inside it and accession number 88. The
 * scripted prompter types the file-dialog answers and records every message and dialog. Checks
 * read the full list row, the viewer image count, the log window and the progress text. Folder
 * tests queue zero-delay timers that fire while the import is still running, so they can replace
 * the study, close the editor or read button states in the middle of an import.
 */
#include "core/frmLog.h"
#include "core/frmTransaction.h"
#include "core/ops/StudySession.h"
#include "images/ctlImageList.h"
#include "platform/DicomImage.h"
#include "support/QtPrint.h"
#include "support/SignedInFixture.h"
#include "support/TestDicomFiles.h"
#include "ui/Links.h"
#include "viewer/ops/ViewerImages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

// Fixture shared by every import test. It holds the disk that every test file is written to, and
// helpers that reach the editor, its image list and the session's viewer images.
class ImageListImport : public SignedInFixture {
protected:
    // Root for every file a test writes. It is removed with the fixture, so no test sees another
    // test's files.
    QTemporaryDir disk;

    void SetUp() override
    {
        SignedInFixture::SetUp();
        // A failed base setup may leave app() unusable, so the steps below are skipped and the
        // failure stands.
        if (HasFatalFailure())
            return;
        // Converted pictures are written here: the picture test expects photo.dcm in this folder.
        app().g.gTempFolder = disk.filePath("pacstemp");
        ASSERT_TRUE(QDir().mkpath(app().g.gTempFolder));
        // Gives the open study an accession number before anything is imported.
        editor().txtTransNo->setText("88");
    }

    frmTransaction& editor() { return *app().windows.get<frmTransaction>(); }
    // The control is held as a generic widget pointer, so it is cast to reach the image list's own
    // buttons and cells.
    ctlImageList& list() { return *qobject_cast<ctlImageList*>(editor().ctlImageList1.data()); }
    int viewerCount() { return app().session().viewerImages().Count(); }

    // Writes a 4 x 2 test image whose eight samples (4 * 2) are all 9. writeTestImage returns
    // error text, empty on success, and the path is returned so that calls can be nested.
    QString dicomFile(const QString& path)
    {
        TestImageSpec spec;
        spec.columns = 4;
        spec.rows = 2;
        spec.samples = QVector<int>(8, 9);
        EXPECT_EQ(writeTestImage(path, spec), "");
        return path;
    }

    // Sets hospital number, last name and first name. The converted picture later carries them as
    // Patient ID H-77 and patient name DOE^JANE^.
    void choosePatient()
    {
        editor().txtHospNum->setText("H-77");
        editor().txtLName->setText("DOE");
        editor().txtFName->setText("JANE");
    }

    // A 4 x 3 green picture saved as JPEG under the given name, so a test can choose the
    // extension's case.
    QString jpegPicture(const QString& name)
    {
        QImage picture(4, 3, QImage::Format_RGB888);
        picture.fill(Qt::green);
        const QString path = disk.filePath(name);
        EXPECT_TRUE(picture.save(path, "JPEG"));
        return path;
    }

    // Checks isLoaded first so that reading the log never opens the log window itself. An empty
    // string means no log was written.
    QString logText()
    {
        return app().windows.isLoaded("frmLog") ? app().windows.get<frmLog>()->txtLog->toPlainText() : QString();
    }

    // Collects every column from 0 to ColumnCount - 1 in order, so a comparison covers the whole
    // row: status, type, name, location, two empty cells and the directory.
    QStringList row(int r)
    {
        QStringList cells;
        for (int c = 0; c < ctlImageList::ColumnCount; ++c)
            cells << list().cell(r, ctlImageList::Column(c));
        return cells;
    }
};

}

// A DICOM file is listed in its own folder, with a trailing slash, and not copied. It joins the
// viewer images without showing the viewer. A cancelled dialog and an unreadable file both leave
// the single row alone.
TEST_P(ImageListImport, ADicomFileIsListedWhereItLiesAndJoinsTheHiddenViewer)
{
    const QString path = dicomFile(disk.filePath("scan.dcm"));
    prompter().type(path);
    list().cmdImportnon->click();

    ASSERT_EQ(prompter().calls.size(), 1);
    EXPECT_EQ(prompter().calls[0].kind, ScriptedPrompter::Call::Kind::OpenFile);
    EXPECT_EQ(prompter().calls[0].text, "Import DICOM File");
    ASSERT_EQ(list().rowCount(), 1);
    EXPECT_EQ(row(0), (QStringList{"New", "Image", "scan.dcm", "localtemp", "", "", disk.path() + "/"}));
    EXPECT_EQ(viewerCount(), 1);
    EXPECT_FALSE(app().links().viewerVisible());

    // After clear there is no typed answer, so the open-file dialog comes back empty.
    prompter().clear();
    list().cmdImportnon->click(); // cancelled
    EXPECT_EQ(list().rowCount(), 1);

    QFile broken(disk.filePath("broken.dcm"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Text with no DICOM structure: the import must report it in one message and add neither a row
    // nor a viewer image.
    broken.write("not a DICOM file");
    broken.close();
    prompter().type(broken.fileName());
    list().cmdImportnon->click();
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(list().rowCount(), 1);
    EXPECT_EQ(viewerCount(), 1);
}

// A picture imported with image number 4 moves the study's number, and the editor's field, to 6.
// The file is stored as photo.dcm in the temporary folder, with no trailing slash, and the viewer
// is shown.
TEST_P(ImageListImport, APictureBecomesAnImageOfTheStudyNumberedByTwoAndIsShown)
{
    choosePatient();
    editor().txtImgNum->setText("4");
    const QString path = jpegPicture("photo.JPG");
    prompter().type(path);
    list().cmdImport->click();

    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();
    // Other prompter calls may come before the file dialog, so the first OpenFile call is searched
    // for instead of taking calls[0].
    const auto dialog = std::find_if(prompter().calls.begin(), prompter().calls.end(),
        [](const ScriptedPrompter::Call& c) { return c.kind == ScriptedPrompter::Call::Kind::OpenFile; });
    ASSERT_NE(dialog, prompter().calls.end());
    EXPECT_EQ(dialog->text, "Import non-DICOM File");
    ASSERT_EQ(list().rowCount(), 1);
    // The upper-case .JPG extension is replaced, so the stored name is photo.dcm.
    EXPECT_EQ(row(0), (QStringList{"New", "Image", "photo.dcm", "localtemp", "", "", app().g.gTempFolder}));
    EXPECT_TRUE(QFile::exists(app().g.gTempFolder + "/photo.dcm"));
    EXPECT_EQ(app().session().study()->imageNumber, 6);
    EXPECT_EQ(editor().txtImgNum->text(), "6");
    EXPECT_EQ(viewerCount(), 1);
    EXPECT_TRUE(app().links().viewerVisible());
}

// NewTransaction clears the patient. Without one, the import stops with a message before any file
// dialog is opened and writes nothing, not even a hidden file, into the temporary folder.
TEST_P(ImageListImport, APictureIsConvertedOnlyIntoAStudyWhosePatientIsChosenAndSaved)
{
    editor().NewTransaction();
    // NewTransaction clears the accession number as well, so 88 is set again for the second half.
    editor().txtTransNo->setText("88");
    const QString path = jpegPicture("photo.jpg");
    list().cmdImport->click();
    EXPECT_EQ(prompter().messages(), QStringList({"Patient ID is required!"}));
    for (const ScriptedPrompter::Call& call : prompter().calls)
        EXPECT_NE(call.kind, ScriptedPrompter::Call::Kind::OpenFile);
    EXPECT_EQ(list().rowCount(), 0);
    EXPECT_TRUE(QDir(app().g.gTempFolder).entryList(QDir::Files | QDir::Hidden).isEmpty());

    prompter().clear();
    choosePatient();
    prompter().type(path);
    list().cmdImport->click();
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();
    ASSERT_EQ(list().rowCount(), 1);
    platform::DicomImage stored;
    // The converted file is read back to check what the conversion wrote. The patient name joins
    // last and first names with a trailing caret, tag 0010,0020 holds the hospital number, and the
    // study UID is the editor's.
    ASSERT_TRUE(stored.read(app().g.gTempFolder + "/photo.dcm").ok());
    EXPECT_EQ(stored.patientName(), "DOE^JANE^");
    EXPECT_EQ(stored.item(0x0010, 0x0020).text(), "H-77");
    EXPECT_EQ(stored.studyUid(), editor().txtStudyUID->text());
    // Saved, and its patient held from now on, as after a capture.
    EXPECT_FALSE(editor().lblSaved->isHidden());
    EXPECT_FALSE(editor().btnPatient->isEnabled());
    EXPECT_FALSE(editor().cmdWorklist->isEnabled());
}

// A DICOM file whose Patient ID differs from the study's is still listed. The log names the file's
// path and the study's hospital number H-77.
TEST_P(ImageListImport, ADicomFileOfAnotherPatientIsListedAndTheLogNamesIt)
{
    choosePatient();
    const QString path = dicomFile(disk.filePath("IM000001"));
    prompter().type(path);
    list().cmdImportnon->click();
    ASSERT_EQ(list().rowCount(), 1);
    EXPECT_TRUE(logText().contains(path + " carries Patient ID")) << logText().toStdString();
    EXPECT_TRUE(logText().contains("H-77")) << logText().toStdString();
}

TEST_P(ImageListImport, DicomFilesNamedWithoutDcmStayImagesOnceSavedAndOtherFilesKeepTheirExtension)
{
    app().g.gServerName = disk.filePath("server");
    app().g.gServerFolder = "images";
    app().g.gAcquireModality = "US";
    ASSERT_TRUE(QDir().mkpath(disk.filePath("server/images")));
    for (const QString& name : {"IM000001", "1.2.840.5"}) {
        prompter().type(dicomFile(disk.filePath(name)));
        list().cmdImportnon->click();
    }
    QFile notes(disk.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly) && notes.write("not an image") > 0);
    notes.close();
    list().GrdFilesAddImage("New", "Image", "localtemp", "", disk.path() + "/", "notes.txt", "");
    list().cmdSave->click();
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();

    // Keyed by file name, so the row order after the save does not matter.
    QMap<QString, QString> types;
    for (int r = 0; r < list().rowCount(); ++r) {
        EXPECT_EQ(list().cell(r, ctlImageList::Status), "Saved");
        types[list().cell(r, ctlImageList::FileName)] = list().cell(r, ctlImageList::Type);
    }
    EXPECT_EQ(types, (QMap<QString, QString>{{"IM000001", "Image"}, {"1.2.840.5", "Image"}, {"notes.txt", "txt"}}));
}

// The folder holds a.dcm, b.DCM (upper-case extension), c.dcm (starts with DICM but is damaged)
// and d.dcm. The import lists a and b, then stops at c with one message naming c and "2 of its 4
// files".
TEST_P(ImageListImport, AFolderIsImportedUpToItsDamagedFileWithProgressThatStays)
{
    EXPECT_EQ(list().txtFolder->text(), QDir::tempPath() + "/tempImages");
    EXPECT_TRUE(list().Text1->isReadOnly());
    const QString folder = disk.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Files are created in name order, and the expected progress text lists them in that order.
    dicomFile(folder + "/a.dcm");
    dicomFile(folder + "/b.DCM");
    QFile damaged(folder + "/c.dcm");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("DICM damaged");
    damaged.close();
    dicomFile(folder + "/d.dcm");

    list().txtFolder->setText(folder);
    list().cmdImportFolder->click();
    ASSERT_EQ(list().rowCount(), 2);
    EXPECT_EQ(row(1), (QStringList{"New", "Image", "b.DCM", "localtemp", "", "", folder + "/"}));
    EXPECT_EQ(viewerCount(), 2);
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].contains(folder + "/c.dcm"));
    EXPECT_TRUE(prompter().messages()[0].contains("2 of its 4 files"));

    // Run again once the damaged file is gone: the files already listed are not listed twice.
    QFile::remove(folder + "/c.dcm");
    list().cmdImportFolder->click();
    EXPECT_EQ(list().rowCount(), 3);
    EXPECT_EQ(viewerCount(), 3);
    // The progress text is appended to, never cleared. Each file's path is followed by "." only
    // once it is imported: c has no dot in the first run, and in the second run only d has one,
    // followed by the skipped count and "done".
    EXPECT_EQ(list().Text1->toPlainText(),
        QString("\nstarting\n%1/a.dcm\n.\n%1/b.DCM\n.\n%1/c.dcm"
                "\nstarting\n%1/a.dcm\n%1/b.DCM\n%1/d.dcm\n.\n2 already listed, skipped\ndone")
            .arg(folder));
}

// Forty files overflow the progress box, and the scroll bar must end at its maximum, so the last
// line is in view.
TEST_P(ImageListImport, TheProgressShowsItsLastLineWhenTheImportEnds)
{
    const QString folder = disk.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int n = 0; n < 40; ++n)
        dicomFile(QString("%1/%2.dcm").arg(folder).arg(n, 2, 10, QChar('0')));
    // Showing the editor and checking chkImportFolder lets the progress box be laid out, so its
    // scroll bar gets a real range.
    editor().show();
    list().chkImportFolder->setChecked(true);
    QApplication::processEvents();

    list().txtFolder->setText(folder);
    list().cmdImportFolder->click();
    QApplication::processEvents();

    ASSERT_TRUE(list().Text1->toPlainText().endsWith("\ndone"));
    const QScrollBar* bar = list().Text1->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

// A zero-delay timer replaces the open study with one numbered 99 while the import runs. The
// import then stops without adding rows to the new study and without a message.
TEST_P(ImageListImport, AFolderImportStopsWhenItsStudyIsReplacedWhileItRuns)
{
    const QString folder = disk.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"a.dcm", "b.dcm", "c.dcm"})
        dicomFile(folder + "/" + name);
    StudySession& session = app().session();
    // A copy of the open study with a new accession number and study UID, so the reopened study
    // counts as another one.
    OpenStudy other = *session.study();
    other.transNo = "99";
    other.studyUid = "1.2.99";
    QTimer::singleShot(0, &session, [&session, other] {
        session.close();
        session.open(other);
    });

    list().txtFolder->setText(folder);
    list().cmdImportFolder->click();
    EXPECT_EQ(session.study()->transNo, "99");
    EXPECT_TRUE(session.rows().empty());
    EXPECT_TRUE(prompter().messages().isEmpty());
}

// While the import runs, six buttons that could end or change the study are disabled. Cancelling
// the new-images question on close keeps the editor open, so the import finishes all 3 files and
// restores the buttons, with save back to its earlier state.
TEST_P(ImageListImport, TheStudyIsLockedWhileAFolderImportRunsAndCancelledClosingLetsItFinish)
{
    const QString folder = disk.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"a.dcm", "b.dcm", "c.dcm"})
        dicomFile(folder + "/" + name);
    // Save's state before the import, since the import must put it back as it was, not simply
    // enable it.
    const bool saveWas = editor().cmdSaveTrans->isEnabled();
    QList<bool> enabledDuring;
    QTimer::singleShot(0, static_cast<QObject*>(&app().session()), [this, &enabledDuring] {
        for (QPushButton* b : {editor().btnCancel, editor().cmdSaveTrans, editor().btnPatient, list().cmdSave,
                 list().cmdDel, list().cmdImportFolder})
            enabledDuring << b->isEnabled();
        prompter().answer(platform::Prompter::Answer::Cancel); // the new images question: stay in the study
        editor().close();
    });

    list().txtFolder->setText(folder);
    list().cmdImportFolder->click();
    EXPECT_EQ(enabledDuring, QList<bool>(6, false));
    EXPECT_EQ(list().rowCount(), 3);
    EXPECT_TRUE(list().Text1->toPlainText().endsWith("done"));
    EXPECT_FALSE(app().session().importing());
    EXPECT_TRUE(editor().btnCancel->isEnabled());
    EXPECT_TRUE(list().cmdImportFolder->isEnabled());
    EXPECT_EQ(editor().cmdSaveTrans->isEnabled(), saveWas);
}

// Answering No on close drops the new images and closes the study. The timer fires after the first
// file, so the log says the import stopped after 1 of 3.
TEST_P(ImageListImport, ClosingTheEditorDuringAFolderImportStopsItAndSaysHowFar)
{
    const QString folder = disk.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"a.dcm", "b.dcm", "c.dcm"})
        dicomFile(folder + "/" + name);
    editor().show();
    QTimer::singleShot(0, static_cast<QObject*>(&app().session()), [this] {
        prompter().answer(platform::Prompter::Answer::No); // the new images question: drop them
        editor().close();
    });

    list().txtFolder->setText(folder);
    list().cmdImportFolder->click();
    EXPECT_FALSE(app().session().study());
    EXPECT_FALSE(app().session().importing());
    EXPECT_TRUE(logText().contains(QString("Import of %1/: stopped after 1 of 3 files").arg(folder)))
        << logText().toStdString();
}

TV_DB_TEST_SUITE(ImageListImport);
