/*
 * Follows one scheduled study end to end against two peer processes: a worklist node serving kItem
 * from a temporary folder, and a storage node that writes what it receives into another. SetUp
 * fills Globals and OptionsBox so the program talks to those processes. The test then drives the
 * forms: frmTransaction takes the worklist item through a frmWorklistQuery answer,
 * frmAcquireImageCapStill captures two stills, and ctlImageList saves, opens and sends them.
 * dicomFilesBelow keys files by SOP Instance UID, so the captured, stored and sent sets can be
 * compared. Last, the report is saved as a PDF and the interpretation is checked in the PDF text
 * and in pacs.tblTransaction.
 */
#include "capture/frmAcquireImageCapStill.h"
#include "core/OptionsBox.h"
#include "core/frmLog.h"
#include "core/frmReport.h"
#include "core/frmTransaction.h"
#include "images/ctlImageList.h"
#include "platform/DicomImage.h"
#include "refdata/frmWorklistQuery.h"
#include "support/DicomPeers.h"
#include "support/PdfText.h"
#include "support/QtPrint.h"
#include "support/SignedInFixture.h"
#include "viewer/frmImageViewer.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

// The day of a scheduled study: the worklist item of a running worklist node becomes the open study, two stills
// are captured, saved on the image server, opened and sent to a running storage node, and the interpretation is
// saved and printed.
namespace {

// The AE title the worklist item is written under, which is also entered in OptionsBox.
const QString kWorklistAe = QStringLiteral("WORKLIST");
// Holds a line break, quotes, an ampersand and a semicolon, which the PDF and the database must
// carry unchanged. The PDF is checked line by line and the database column as a whole.
const QString kInterpretation = QStringLiteral("Liver of normal size and echotexture.\n"
                                               "No focal lesion; the gallbladder is \"unremarkable\" & clear.");

// A worklist item in text dump form. %1 is filled with today's date in SetUp, so the item is
// scheduled for today. Its accession W2026 becomes the transaction number and the last folder of
// the saved study.
const char* kItem = R"((0008,0050) SH [W2026]
(0008,0080) LO [MAIN]
(0008,0090) PN [512^HOUSE^GREGORY^M]
(0010,0010) PN [O'NEIL^MARY^ANN]
(0010,0020) LO [H4711]
(0010,0030) DA [19800314]
(0010,0040) CS [F]
(0020,000d) UI [1.2.826.0.1.3680043.2.1143.4711]
(0032,1060) LO [ABDOMEN ULTRASOUND]
(0040,1001) SH [US01]
(0040,0100) SQ
(fffe,e000) -
(0008,0060) CS [US]
(0040,0001) AE [STATION]
(0040,0002) DA [%1]
(0040,0003) TM [0900]
(0040,0006) PN [TECH^TERRY]
(0040,0007) LO [Abdomen]
(0040,0009) SH [SPS1]
(fffe,e00d) -
(fffe,e0dd) -
)";

class WorklistStudyRoad : public SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        // An ASSERT failing in the base SetUp only returns from that function, so this check stops
        // here.
        if (HasFatalFailure())
            return;
        for (const QTemporaryDir* d : {&worklistFolder, &received, &stations})
            ASSERT_TRUE(d->isValid());
        // Globals are set directly, as a finished start-up would leave them. The temp folder and
        // the server's images folder are created because capture and save write into them.
        app().g.gAcquireModality = "US";
        app().g.gTempFolder = stations.filePath("pacstemp");
        app().g.gServerName = stations.filePath("server");
        app().g.gServerFolder = "images";
        app().g.gCompanyName = "GENERAL HOSPITAL";
        for (const QString& folder : {app().g.gTempFolder, app().g.gServerName + "/images"})
            ASSERT_TRUE(QDir().mkpath(folder));
        // Selects the test-pattern capture source, so no camera is needed. Doctor '5' is the
        // radiologist the test enters later.
        settings().save("RADOVURURI", "ACQUIRE", "Source", "Test Pattern");
        ASSERT_TRUE(db().exec("INSERT INTO build_file.tbcoDoctor (DoctorID, LastName, FirstName, MiddleName) "
                              "VALUES ('5', 'RAD', 'IOLOGIST', 'X')")
                        .ok());

        const QString item = QString::fromLatin1(kItem).arg(QDate::currentDate().toString("yyyyMMdd"));
        ASSERT_EQ(peers::writeWorklistItem(worklistFolder.path(), kWorklistAe, "item1", item), "");
        QString error;
        worklistNode = peers::startWlmscpfs(worklistFolder.path(), &error);
        ASSERT_TRUE(worklistNode) << error.toStdString();
        storageNode = peers::startStorescp(received.path(), {"+xa"}, &error);
        ASSERT_TRUE(storageNode) << error.toStdString();

        auto* options = app().windows.get<OptionsBox>();
        options->wRemoteNode->setText("127.0.0.1");
        // The peers' ports are read after they start, so OptionsBox is filled only once both
        // processes are running.
        options->wRemotePort->setText(QString::number(worklistNode->port()));
        options->wRemoteAE->setText(kWorklistAe);
        options->StorageNode->setText("127.0.0.1");
        options->StoragePort->setText(QString::number(storageNode->port()));
        options->StorageAE->setText("STORESCP");
        app().windows.show("frmMain");
    }

    frmTransaction& editor() { return *app().windows.get<frmTransaction>(); }
    ctlImageList& imageList() { return *qobject_cast<ctlImageList*>(editor().ctlImageList1.data()); }
    // Empty lines are dropped, so last() is the last message written to the log.
    QStringList logLines() { return app().windows.get<frmLog>()->text().split('\n', Qt::SkipEmptyParts); }

    void startFromTheWorklist()
    {
        // The answer for frmWorklistQuery searches by the patient's last name, expects exactly one
        // row, selects it and confirms. On failure the prompter's messages explain an empty grid.
        answers["frmWorklistQuery"] = [this](QDialog& d) {
            auto& query = static_cast<frmWorklistQuery&>(d);
            query.PatientName->setText("O'NEIL");
            query.RunMWL->click();
            EXPECT_EQ(query.Grid1->rowCount(), 1) << prompter().messages().join("|").toStdString();
            query.Grid1->setCurrentCell(0, 0);
            query.cmdSelect->click();
            query.cmdYes->click();
            return query.result();
        };
        editor().NewTransaction();
        editor().cmdWorklist->click();
        ASSERT_EQ(editor().txtTransNo->text(), "W2026");
        // The technician is the signed-in employee.
        editor().txtTechID->setText(kEmployee);
    }

    // Every file below the folder, by its SOP Instance UID.
    static QMap<QString, QString> dicomFilesBelow(const QString& folder)
    {
        // Files that cannot be loaded or have no SOP Instance UID are skipped. If two files share
        // a UID, insert keeps the later path.
        QMap<QString, QString> files;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            DcmFileFormat file;
            OFString uid;
            if (file.loadFile(QFile::encodeName(path).constData()).good()
                && file.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, uid).good())
                files.insert(QString::fromLatin1(uid.c_str()), path);
        }
        return files;
    }

    QTemporaryDir worklistFolder;
    QTemporaryDir received;
    QTemporaryDir stations;
    std::unique_ptr<peers::PeerProcess> worklistNode;
    std::unique_ptr<peers::PeerProcess> storageNode;
};

}

TEST_P(WorklistStudyRoad, AScheduledStudyIsCapturedSavedSentAndReported)
{
    startFromTheWorklist();
    ASSERT_FALSE(HasFatalFailure());

    // Two clicks on cmdCap give two stills in gTempFolder, and the prompter must stay silent.
    editor().cmdCaptureImage[0]->click();
    ASSERT_TRUE(app().windows.isLoaded("frmAcquireImageCapStill")) << prompter().messages().join('|').toStdString();
    auto& capture = *app().windows.get<frmAcquireImageCapStill>();
    QTest::mouseClick(capture.cmdCap, Qt::LeftButton);
    QTest::mouseClick(capture.cmdCap, Qt::LeftButton);
    capture.close();
    ASSERT_EQ(prompter().messages(), QStringList());
    const QMap<QString, QString> captured = dicomFilesBelow(app().g.gTempFolder);
    ASSERT_EQ(captured.size(), 2);

    ctlImageList& list = imageList();
    list.cmdSave->click();
    EXPECT_EQ(prompter().messages(), QStringList());
    const QDate today = QDate::currentDate();
    // The study folder is server name, the images folder, modality, year, full date and accession
    // joined with slashes, e.g. <server>/images/US/<yyyy>/<yyyy-MM-dd>/W2026.
    const QString studyFolder = QStringList{app().g.gServerName, "images", "US", today.toString("yyyy"),
                                            today.toString("yyyy-MM-dd"), "W2026"}
                                    .join('/');
    ASSERT_EQ(list.rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(list.cell(r, ctlImageList::Status), "Saved");
        EXPECT_TRUE(QFileInfo(list.GetFilePath(r)).absolutePath() == studyFolder) << list.GetFilePath(r).toStdString();
    }
    const QMap<QString, QString> stored = dicomFilesBelow(studyFolder);
    // Equal key lists mean that every captured still, and nothing else, was stored.
    EXPECT_EQ(stored.keys(), captured.keys());

    list.grdFiles->selectRow(0);
    list.cmdOpenImage->click();
    auto& viewer = *app().windows.get<frmImageViewer>();
    EXPECT_TRUE(viewer.isVisible());
    // Opening the first row loads both images of the study into the viewer.
    EXPECT_EQ(app().session().viewerImages().Count(), 2);

    list.cmdSendToPACS->click();
    EXPECT_EQ(logLines().last(), "Send Complete.");
    const QMap<QString, QString> sent = dicomFilesBelow(received.path());
    ASSERT_EQ(sent.keys(), captured.keys());
    // The sent files must carry the same pixel bytes as the stored ones, matched by UID.
    for (const QString& uid : sent.keys())
        EXPECT_EQ(peers::pixelBytes(sent[uid]), peers::pixelBytes(stored[uid])) << uid.toStdString();

    QTemporaryDir printed;
    const QString pdf = printed.filePath("result.pdf");
    // The prompter answers the file prompt with the PDF path before cmdSavePdf is clicked.
    answers["frmReport"] = [this, pdf](QDialog& d) {
        prompter().type(pdf);
        static_cast<frmReport&>(d).cmdSavePdf->click();
        return int(QDialog::Accepted);
    };
    editor().txtRadId->setText("5");
    // setText does not fire the focus-out handler, so it is called directly to look up doctor 5.
    editor().txtRadId_LostFocus();
    editor().txtInterpret->setPlainText(kInterpretation);
    editor().cmdSavePrint->click();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("O'NEIL, MARY ANN")) << text.toStdString();
    EXPECT_TRUE(text.contains("H4711")) << text.toStdString();
    EXPECT_TRUE(text.contains("ABDOMEN ULTRASOUND")) << text.toStdString();
    for (const QString& line : kInterpretation.split('\n'))
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(db().query("SELECT interpretation FROM pacs.tblTransaction WHERE trans_no = 'W2026'")
                  .text(0, "interpretation"),
              kInterpretation);
}

TV_DB_TEST_SUITE(WorklistStudyRoad);
