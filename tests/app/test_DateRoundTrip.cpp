/*
 * Drives the signed-in application through a new study and a reopened one under four locales,
 * comparing the dates shown in the editor and the dates written into captured stills. SetUp
 * switches capture to the test pattern with the capture folders and shows the main window.
 * TearDown restores the default locale the fixture started with. captureDates finds the one new
 * file a capture leaves and reads its dates. closeDiscardingTheStill closes the editor with a No
 * answer queued for its prompt.
 */
#include "capture/frmAcquireImageCapStill.h"
#include "core/frmTransaction.h"
#include "platform/DicomImage.h"
#include "refdata/frmSelectPatient.h"
#include "support/Dates.h"
#include "support/QtPrint.h"
#include "support/SignedInFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

namespace {

// A study's dates travel from the database through the boxes into the images and back under every locale: the
// patient picker, the editor, the header of a captured still, the saved study reopened and captured again.
class DateRoundTrip : public SignedInFixture {
protected:
    void SetUp() override
    {
        SignedInFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Captured stills land in this folder, which captureDates compares before and after each
        // capture.
        tempFolder = useCaptureFolders();
        settings().save("RADOVURURI", "ACQUIRE", "Source", "Test Pattern");
        app().windows.show("frmMain");
    }
    void TearDown() override
    {
        // Each loop pass changes the default locale, so it is put back before the next test runs.
        QLocale::setDefault(m_locale);
        SignedInFixture::TearDown();
    }

    frmTransaction& editor() { return *app().windows.get<frmTransaction>(); }

    // Captures one still of the open study and returns its birth date and study date as stored.
    QStringList captureDates()
    {
        // The files already present are listed first, so the still this capture adds can be told
        // apart.
        const QStringList before = QDir(tempFolder).entryList(QDir::Files);
        editor().cmdCaptureImage[0]->click();
        EXPECT_TRUE(app().windows.isLoaded("frmAcquireImageCapStill"));
        auto* capture = app().windows.get<frmAcquireImageCapStill>();
        capture->CaptureStill();
        EXPECT_EQ(prompter().messages(), QStringList());
        capture->close();
        QStringList added = QDir(tempFolder).entryList(QDir::Files);
        for (const QString& f : before)
            added.removeAll(f);
        // Returning "no file" makes the caller's comparison fail with a readable value.
        if (added.size() != 1)
            return {"no file"};
        platform::DicomImage still;
        EXPECT_TRUE(still.read(QDir(tempFolder).filePath(added[0])).ok());
        // DICOM tags (0010,0030) and (0008,0020) are the patient's birth date and the study date;
        // both are stored as yyyyMMdd whatever the locale.
        return {still.item(0x0010, 0x0030).text(), still.item(0x0008, 0x0020).text()};
    }

    void closeDiscardingTheStill()
    {
        // The No is queued before close, so the prompt that closing raises is answered without a
        // user.
        prompter().answer(platform::Prompter::Answer::No);
        editor().close();
        prompter().clear();
    }

    QString tempFolder;

private:
    // Default-constructed, so it holds the default locale from when the fixture was built.
    QLocale m_locale;
};

}

TEST_P(DateRoundTrip, BirthAndStudyDatesReachTheImagesUnderEveryLocale)
{
    const QString today = QDate::currentDate().toString("yyyyMMdd");
    int n = 0;
    for (const char* name : {"C", "en_US", "en_GB", "de_DE"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // Each locale gets its own patient and transaction: "C" gives patient 70 and RT1, and
        // "de_DE" gives patient 73 and RT4.
        const QString patientId = QString::number(70 + n);
        const QString transNo = QStringLiteral("RT%1").arg(++n);
        // The day is no month, so a swap of day and month cannot pass.
        dbrows::insertPatient(db(), {patientId, "DOE" + patientId, "JANE", "", QDate(1980, 5, 21)});

        // The scripted picker searches by the patient's last name and takes the first row, which
        // is this pass's patient.
        answers["frmSelectPatient"] = [patientId](QDialog& d) {
            auto& picker = static_cast<frmSelectPatient&>(d);
            picker.show();
            picker.txtSearch->setText("DOE" + patientId);
            picker.btnSearch->click();
            picker.fgridUser->setCurrentCell(0, 0);
            picker.btnSelect->click();
            return picker.result();
        };
        editor().NewTransaction();
        editor().btnPatient->click();
        // shownDate gives the birth date as the current locale displays it.
        EXPECT_EQ(editor().txtBDate->text(), shownDate(1980, 5, 21));
        editor().txtTransNo->setText(transNo);
        // Whatever the display, the still carries 19800521 and today's date in yyyyMMdd.
        EXPECT_EQ(captureDates(), (QStringList {"19800521", today}));

        closeDiscardingTheStill();
        // The saved study is reopened after the still was discarded, so the dates come back from
        // the database.
        editor().LoadTransaction(transNo);
        EXPECT_EQ(editor().txtBDate->text(), shownDate(1980, 5, 21));
        // The study date is shown in the locale's date text for today.
        EXPECT_EQ(editor().txtTransDate->text(), datetext::text(QDate::currentDate()));
        EXPECT_EQ(captureDates(), (QStringList {"19800521", today}));
        closeDiscardingTheStill();
    }
}

TV_DB_TEST_SUITE(DateRoundTrip);
