#include "core/frmTransaction.h"
#include "core/ops/StudySession.h"
#include "images/ctlImageList.h"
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
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class ImageListImport : public SignedInFixture {
protected:
    QTemporaryDir disk;

    void SetUp() override
    {
        SignedInFixture::SetUp();
        if (HasFatalFailure())
            return;
        app().g.gTempFolder = disk.filePath("pacstemp");
        ASSERT_TRUE(QDir().mkpath(app().g.gTempFolder));
        editor().txtTransNo->setText("88");
    }

    frmTransaction& editor() { return *app().windows.get<frmTransaction>(); }
    ctlImageList& list() { return *qobject_cast<ctlImageList*>(editor().ctlImageList1.data()); }
    int viewerCount() { return app().session().viewerImages().Count(); }

    QString dicomFile(const QString& path)
    {
        TestImageSpec spec;
        spec.columns = 4;
        spec.rows = 2;
        spec.samples = QVector<int>(8, 9);
        EXPECT_EQ(writeTestImage(path, spec), "");
        return path;
    }

    QStringList row(int r)
    {
        QStringList cells;
        for (int c = 0; c < ctlImageList::ColumnCount; ++c)
            cells << list().cell(r, ctlImageList::Column(c));
        return cells;
    }
};

}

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

    prompter().clear();
    list().cmdImportnon->click(); // cancelled
    EXPECT_EQ(list().rowCount(), 1);

    QFile broken(disk.filePath("broken.dcm"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a DICOM file");
    broken.close();
    prompter().type(broken.fileName());
    list().cmdImportnon->click();
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(list().rowCount(), 1);
    EXPECT_EQ(viewerCount(), 1);
}

TEST_P(ImageListImport, APictureBecomesAnImageOfTheStudyNumberedByTwoAndIsShown)
{
    editor().txtImgNum->setText("4");
    QImage picture(4, 3, QImage::Format_RGB888);
    picture.fill(Qt::green);
    const QString path = disk.filePath("photo.JPG");
    ASSERT_TRUE(picture.save(path, "JPEG"));
    prompter().type(path);
    list().cmdImport->click();

    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();
    EXPECT_EQ(prompter().calls[0].text, "Import non-DICOM File");
    ASSERT_EQ(list().rowCount(), 1);
    EXPECT_EQ(row(0), (QStringList{"New", "Image", "photo.dcm", "localtemp", "", "", app().g.gTempFolder}));
    EXPECT_TRUE(QFile::exists(app().g.gTempFolder + "/photo.dcm"));
    EXPECT_EQ(app().session().study()->imageNumber, 6);
    EXPECT_EQ(editor().txtImgNum->text(), "6");
    EXPECT_EQ(viewerCount(), 1);
    EXPECT_TRUE(app().links().viewerVisible());
}

TEST_P(ImageListImport, AFolderIsImportedUpToItsDamagedFileWithProgressThatStays)
{
    EXPECT_EQ(list().txtFolder->text(), QDir::tempPath() + "/tempImages");
    EXPECT_TRUE(list().Text1->isReadOnly());
    const QString folder = disk.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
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

    QFile::remove(folder + "/c.dcm");
    list().cmdImportFolder->click();
    EXPECT_EQ(list().rowCount(), 5);
    EXPECT_EQ(list().Text1->toPlainText(),
        QString("\nstarting\n%1/a.dcm\n.\n%1/b.DCM\n.\n%1/c.dcm"
                "\nstarting\n%1/a.dcm\n.\n%1/b.DCM\n.\n%1/d.dcm\n.\ndone")
            .arg(folder));
}

TEST_P(ImageListImport, TheProgressShowsItsLastLineWhenTheImportEnds)
{
    const QString folder = disk.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int n = 0; n < 40; ++n)
        dicomFile(QString("%1/%2.dcm").arg(folder).arg(n, 2, 10, QChar('0')));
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

TEST_P(ImageListImport, AFolderImportStopsWhenItsStudyIsReplacedWhileItRuns)
{
    const QString folder = disk.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"a.dcm", "b.dcm", "c.dcm"})
        dicomFile(folder + "/" + name);
    StudySession& session = app().session();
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

TEST_P(ImageListImport, TheStudyIsLockedWhileAFolderImportRunsAndClosingTheEditorStopsIt)
{
    const QString folder = disk.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"a.dcm", "b.dcm", "c.dcm"})
        dicomFile(folder + "/" + name);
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
    EXPECT_EQ(list().rowCount(), 1);
    EXPECT_FALSE(list().Text1->toPlainText().endsWith("done"));
    EXPECT_FALSE(app().session().importing());
    EXPECT_TRUE(editor().btnCancel->isEnabled());
    EXPECT_TRUE(list().cmdImportFolder->isEnabled());
    EXPECT_EQ(editor().cmdSaveTrans->isEnabled(), saveWas);
}

TV_DB_TEST_SUITE(ImageListImport);
