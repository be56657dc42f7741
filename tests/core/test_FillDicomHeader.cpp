/*
 * Checks modMain::FillDicomHeader, which writes an OpenStudy and an institution name into a
 * platform::DicomImage. It also checks frmTransaction::openStudy and the app session, which keep
 * that study in step with the editor's boxes. janeDoe gives a fully filled study, and each header
 * test changes one field of it. The header tests cover attribute values, person-name conversion, a
 * new image number and instance UID per call, a refused value that leaves the number unchanged,
 * and missing dates. The EditorStudy tests cover the study read from the boxes, how the image
 * number is parsed, a study time that stays fixed even after a reload, and the session holding the
 * study from load to close.
 */
#include "core/frmTransaction.h"
#include "core/ops/FillDicomHeader.h"
#include "platform/DateText.h"
#include "platform/DicomImage.h"
#include "support/QtPrint.h"
#include "support/SignedInFixture.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTime>

namespace {

QString value(const platform::DicomImage& image, quint16 group, quint16 element)
{
    // Returns only the text, so a missing and an empty attribute read alike; tests that must tell
    // them apart check exists.
    return image.item(group, element).text();
}

OpenStudy janeDoe()
{
    OpenStudy s;
    // The UIDs share the "2.25." root that the generated instance UID is also expected to start
    // with.
    s.studyUid = "2.25.1";
    s.seriesUid = "2.25.2";
    s.seriesNumber = "3";
    s.hospNum = "H-77";
    s.lastName = "DOE";
    s.firstName = "JANE";
    s.middleName = "Q";
    s.birthDate = QDate(1980, 5, 1);
    s.gender = "F";
    s.transNo = "88";
    s.examId = "US1";
    s.examName = "ABDOMEN";
    s.refDocName = "HOUSE^GREG";
    s.technologist = "TECH, ONE A";
    s.modality = "US";
    s.transDate = QDate(2024, 3, 15);
    // The study time is given as hhmm and must come out unchanged in the header.
    s.studyTime = "1030";
    return s;
}

}

TEST(HeaderFiller, StampsTheOpenStudy)
{
    OpenStudy study = janeDoe();
    platform::DicomImage image;
    // An empty error means success; the institution name given here is the value expected at
    // (0010,0021) in the table below.
    ASSERT_EQ(modMain::FillDicomHeader(study, "GENERAL HOSPITAL", image).error, "");
    EXPECT_EQ(image.studyUid(), "2.25.1");
    EXPECT_EQ(image.seriesUid(), "2.25.2");
    EXPECT_TRUE(image.instanceUid().startsWith("2.25."));
    EXPECT_EQ(image.description(), "ABDOMEN");
    // Last, first and middle names are joined with '^'.
    EXPECT_EQ(image.patientName(), "DOE^JANE^Q");

    // Dates are written as YYYYMMDD, so 1 May 1980 becomes "19800501". The technologist "TECH, ONE
    // A" becomes "TECH^ONE A", transNo fills two attributes, and the first call writes image
    // number 1.
    const struct {
        quint16 group, element;
        QString value;
    } expected[] = {
        {0x0008, 0x0090, "HOUSE^GREG"},
        {0x0010, 0x0020, "H-77"},
        {0x0010, 0x0021, "GENERAL HOSPITAL"},
        {0x0010, 0x0030, "19800501"},
        {0x0010, 0x0040, "F"},
        {0x0008, 0x0016, platform::kSecondaryCaptureImageStorage},
        {0x0008, 0x0020, "20240315"},
        {0x0008, 0x1070, "TECH^ONE A"},
        {0x0008, 0x0050, "88"},
        {0x0020, 0x0010, "88"},
        {0x0008, 0x0060, "US"},
        {0x0020, 0x0013, "1"},
        {0x0020, 0x0011, "3"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(value(image, e.group, e.element), e.value) << std::hex << e.group << "," << e.element;
    EXPECT_EQ(value(image, 0x0008, 0x0030), "1030");
    // The call advances the study's own counter, which starts at 0, so the first image is 1.
    EXPECT_EQ(study.imageNumber, 1);

    // The request belongs inside the Request Attributes Sequence of this object, not at the top level.
    EXPECT_FALSE(image.item(0x0040, 0x1001).exists);
    EXPECT_FALSE(image.item(0x0032, 0x1060).exists);
    // The exam id and name sit in the one item of this sequence.
    const platform::DicomAttribute request = image.item(0x0040, 0x0275);
    ASSERT_EQ(request.items.size(), 1);
    EXPECT_EQ(request.items[0].item(0x0040, 0x1001).text(), "US1");
    EXPECT_EQ(request.items[0].item(0x0032, 0x1060).text(), "ABDOMEN");
}

TEST(HeaderFiller, PeopleAreWrittenAsPersonNamesWithTheFamilyNameFirst)
{
    // A comma separates family from given names. Runs of spaces collapse and ends are trimmed, so
    // "DELA CRUZ,  JUAN   SANTOS " becomes "DELA CRUZ^JUAN SANTOS". Names that already hold '^',
    // single words and empty text pass unchanged.
    const struct {
        QString shown, written;
    } cases[] = {
        {"TECH, ONE A", "TECH^ONE A"},
        {"DELA CRUZ,  JUAN   SANTOS ", "DELA CRUZ^JUAN SANTOS"},
        {"HOUSE^GREG", "HOUSE^GREG"},
        {"CHER", "CHER"},
        {"", ""},
    };
    for (const auto& c : cases) {
        OpenStudy study = janeDoe();
        study.technologist = c.shown;
        study.refDocName = c.shown;
        platform::DicomImage image;
        // An empty institution name is enough for these checks.
        ASSERT_TRUE(modMain::FillDicomHeader(study, {}, image).ok());
        EXPECT_EQ(value(image, 0x0008, 0x1070), c.written) << c.shown.toStdString();
        EXPECT_EQ(value(image, 0x0008, 0x0090), c.written) << c.shown.toStdString();
    }
}

TEST(HeaderFiller, AStudyWithoutAnExamHasNoRequestAttributes)
{
    OpenStudy study = janeDoe();
    study.examId.clear();
    study.examName.clear();
    platform::DicomImage image;
    ASSERT_TRUE(modMain::FillDicomHeader(study, {}, image).ok());
    // With no exam id or name, the request sequence is not written at all.
    EXPECT_FALSE(image.item(0x0040, 0x0275).exists);
}

TEST(HeaderFiller, EachCallTakesTheNextImageNumberAndANewInstanceUid)
{
    OpenStudy study = janeDoe();
    platform::DicomImage first, second;
    // The same study object is passed twice, so its counter goes 0, 1, 2 while the series and
    // study UIDs stay the same.
    ASSERT_TRUE(modMain::FillDicomHeader(study, {}, first).ok());
    ASSERT_TRUE(modMain::FillDicomHeader(study, {}, second).ok());
    EXPECT_EQ(value(first, 0x0020, 0x0013), "1");
    EXPECT_EQ(value(second, 0x0020, 0x0013), "2");
    EXPECT_NE(first.instanceUid(), second.instanceUid());
    EXPECT_EQ(first.seriesUid(), second.seriesUid());
    EXPECT_EQ(first.studyUid(), second.studyUid());
    EXPECT_EQ(study.imageNumber, 2);
}

TEST(HeaderFiller, AValueTheToolkitRefusesStopsBeforeTheImageNumberAdvances)
{
    OpenStudy study = janeDoe();
    // The header filler refuses this 65-character name; the error names the attribute, the counter
    // stays 0 and the gender attribute is never written, so filling stopped at the refused value.
    study.refDocName = QString(65, 'X');
    platform::DicomImage image;
    const platform::DicomResult r = modMain::FillDicomHeader(study, {}, image);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("(0008,0090)")) << r.error.toStdString();
    EXPECT_EQ(study.imageNumber, 0);
    EXPECT_FALSE(image.item(0x0010, 0x0040).exists);
}

TEST(HeaderFiller, MissingDatesLeaveTheirAttributesEmpty)
{
    OpenStudy study = janeDoe();
    study.birthDate = QDate();
    study.transDate = QDate();
    platform::DicomImage image;
    ASSERT_TRUE(modMain::FillDicomHeader(study, {}, image).ok());
    // A missing date still writes the attribute, only empty.
    EXPECT_TRUE(image.item(0x0010, 0x0030).exists);
    EXPECT_EQ(value(image, 0x0010, 0x0030), "");
    EXPECT_EQ(value(image, 0x0008, 0x0020), "");
}

namespace {

class EditorStudy : public SignedInFixture {
protected:
    frmTransaction& openEditor()
    {
        // NewTransaction prepares the editor, which is then fetched again from the window
        // registry.
        app().windows.get<frmTransaction>()->NewTransaction();
        return *app().windows.get<frmTransaction>();
    }
};

}

TEST_P(EditorStudy, TheOpenStudyIsWhatTheBoxesShow)
{
    frmTransaction& ed = openEditor();
    ed.txtHospNum->setText("H-77");
    ed.txtLName->setText("DOE");
    ed.txtFName->setText("JANE");
    ed.txtMName->setText("Q");
    // Dates are typed in the datetext form so openStudy can read them back as QDate values.
    ed.txtBDate->setText(datetext::text(QDate(1980, 5, 1)));
    ed.txtGender->setText("F");
    ed.txtTransNo->setText("88");
    ed.txtExamId->setText("US1");
    ed.txtExamName->setText("ABDOMEN");
    ed.txtDocName->setText("HOUSE^GREG");
    ed.txtTechnologist->setText("TECH, ONE A");
    ed.txtExamType->setText("US");
    ed.txtTransDate->setText(datetext::text(QDate(2024, 3, 15)));

    // The UIDs and series number come from the editor's own boxes, not from anything typed here.
    const OpenStudy s = ed.openStudy();
    EXPECT_EQ(s.studyUid, ed.txtStudyUID->text());
    EXPECT_EQ(s.seriesUid, ed.txtSeriesUID->text());
    EXPECT_EQ(s.seriesNumber, ed.txtSeriesNum->text());
    EXPECT_EQ(s.patientName(), "DOE^JANE^Q");
    EXPECT_EQ(s.patientName(), ed.GetPatName());
    EXPECT_EQ(s.birthDate, QDate(1980, 5, 1));
    EXPECT_EQ(s.transDate, QDate(2024, 3, 15));
    const QString fields[][2] = {
        {s.hospNum, "H-77"},
        {s.gender, "F"},
        {s.transNo, "88"},
        {s.examId, "US1"},
        {s.examName, "ABDOMEN"},
        {s.refDocName, "HOUSE^GREG"},
        {s.technologist, "TECH, ONE A"},
        {s.modality, "US"},
    };
    for (const auto& f : fields)
        EXPECT_EQ(f[0], f[1]);
}

TEST_P(EditorStudy, TheImageNumberIsTheNumberTheBoxStartsWith)
{
    const struct {
        const char* box;
        qint64 number;
    } cases[] = {{"7", 7}, {"", 0}, {"3abc", 3}, {"abc", 0}, {" 12", 12}};
    frmTransaction& ed = openEditor();
    for (const auto& c : cases) {
        ed.txtImgNum->setText(c.box);
        EXPECT_EQ(ed.openStudy().imageNumber, c.number) << c.box;
    }
    // A change of the image number in the session is written back into the box.
    app().session().setImageNumber(8);
    EXPECT_EQ(ed.txtImgNum->text(), "8");
}

TEST_P(EditorStudy, EveryImageOfAStudyHasOneStudyTimeAlsoAfterTheStudyIsReopened)
{
    frmTransaction& ed = openEditor();
    // The study time is fixed when the study opens and is returned unchanged by later calls.
    const QString started = ed.openStudy().studyTime;
    EXPECT_TRUE(QTime::fromString(started, "hhmm").isValid()) << started.toStdString();
    EXPECT_EQ(ed.openStudy().studyTime, started);

    // A study stored earlier: its first image says when it was taken.
    QTemporaryDir server;
    platform::DicomImage stored;
    // The stored file carries study time 0815. The tblFile row points at its server folder and
    // file name, so the study time is read from that image instead of being taken from the clock.
    ASSERT_TRUE(stored.add(0x0008, 0x0030, "0815").ok());
    ASSERT_TRUE(stored.importImage(QImage(4, 4, QImage::Format_RGB888)).ok());
    ASSERT_TRUE(QDir().mkpath(server.filePath("images/US/day")));
    ASSERT_TRUE(stored.write(server.filePath("images/US/day/a.dcm")).ok());
    dbrows::insertTransaction(db(), {"55", "", "H1"});
    ASSERT_TRUE(db().exec("INSERT INTO pacs.tblFile (trans_no, server_name, server_folder, filedir, filename, "
                          "compname, user_id) VALUES ('55', ?, 'images/US', 'day', 'a.dcm', 'PC', '1001')",
                        {server.path()})
                    .ok());
    // The editor is closed so the load below starts from a fresh study.
    ed.close();
    app().windows.get<frmTransaction>()->LoadTransaction("55");
    EXPECT_EQ(app().windows.get<frmTransaction>()->openStudy().studyTime, "0815");
}

TEST_P(EditorStudy, TheSessionHoldsTheEditorsStudyFromItsLoadingToItsClosing)
{
    EXPECT_FALSE(app().session().study().has_value());
    frmTransaction& ed = openEditor();
    ASSERT_TRUE(app().session().study().has_value());

    // Every edit reaches the session at once, the series and image number it advances come back to the boxes.
    ed.txtLName->setText("DOE");
    ed.txtTransNo->setText("88");
    EXPECT_EQ(app().session().study()->patientName(), ed.openStudy().patientName());
    EXPECT_EQ(app().session().study()->transNo, "88");
    const QString series = ed.txtSeriesNum->text();
    app().session().setImageNumber(3);
    // newSeries raises the series number by one, gives a new series UID and resets the image
    // number box to "0".
    app().session().newSeries();
    EXPECT_EQ(ed.txtSeriesNum->text(), QString::number(series.toInt() + 1));
    EXPECT_EQ(ed.txtSeriesUID->text(), app().session().study()->seriesUid);
    EXPECT_EQ(ed.txtImgNum->text(), "0");
    EXPECT_EQ(ed.openStudy().studyTime, app().session().study()->studyTime);

    ed.close();
    // Closing clears the session, and later edits in the closed editor do not fill it again.
    EXPECT_FALSE(app().session().study().has_value());
    // A closed editor writes no more into the session.
    ed.txtLName->setText("LATE");
    EXPECT_FALSE(app().session().study().has_value());
}

TV_DB_TEST_SUITE(EditorStudy);
