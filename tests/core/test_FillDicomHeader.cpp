#include "core/frmTransaction.h"
#include "core/modMain.h"
#include "platform/DicomImage.h"
#include "support/QtPrint.h"
#include "support/SignedInFixture.h"

#include <QLineEdit>
#include <QTime>

namespace {

class HeaderFiller : public SignedInFixture {
protected:
    frmTransaction& openStudy()
    {
        frmTransaction& ed = *app().windows.get<frmTransaction>();
        ed.NewTransaction();
        return *app().windows.get<frmTransaction>();
    }

    static QString value(const platform::DicomImage& image, quint16 group, quint16 element)
    {
        return image.item(group, element).text();
    }
};

}

TEST_P(HeaderFiller, StampsTheOpenStudyAsItsBoxesShowIt)
{
    app().g.gCompanyName = "GENERAL HOSPITAL";
    frmTransaction& ed = openStudy();
    ed.txtHospNum->setText("H-77");
    ed.txtLName->setText("DOE");
    ed.txtFName->setText("JANE");
    ed.txtMName->setText("Q");
    ed.txtBDate->setText("05/01/1980");
    ed.txtGender->setText("F");
    ed.txtTransNo->setText("88");
    ed.txtExamId->setText("US1");
    ed.txtExamName->setText("ABDOMEN");
    ed.txtDocName->setText("HOUSE^GREG");
    ed.txtTechnologist->setText("TECH, ONE A");
    ed.txtExamType->setText("US");
    ed.txtTransDate->setText("03/15/2024");

    platform::DicomImage image;
    const QTime before = QTime::currentTime();
    ASSERT_EQ(modMain::FillDicomHeader(app(), image).error, "");
    EXPECT_EQ(image.studyUid(), ed.txtStudyUID->text());
    EXPECT_EQ(image.seriesUid(), ed.txtSeriesUID->text());
    EXPECT_TRUE(image.instanceUid().startsWith("2.25."));
    EXPECT_EQ(image.description(), "ABDOMEN");
    EXPECT_EQ(image.patientName(), "DOE^JANE^Q");

    const struct {
        quint16 group, element;
        QString value;
    } expected[] = {
        {0x0008, 0x0090, "HOUSE^GREG"},  {0x0010, 0x0020, "H-77"},     {0x0010, 0x0021, "GENERAL HOSPITAL"},
        {0x0010, 0x0030, "19800501"},    {0x0010, 0x0040, "F"},        {0x0008, 0x0016, platform::kSecondaryCaptureImageStorage},
        {0x0008, 0x0020, "20240315"},    {0x0008, 0x1070, "TECH, ONE A"}, {0x0040, 0x1001, "US1"},
        {0x0032, 0x1060, "ABDOMEN"},     {0x0008, 0x0050, "88"},       {0x0020, 0x0010, "88"},
        {0x0008, 0x0060, "US"},          {0x0020, 0x0013, "1"},        {0x0020, 0x0011, ed.txtSeriesNum->text()},
    };
    for (const auto& e : expected)
        EXPECT_EQ(value(image, e.group, e.element), e.value) << std::hex << e.group << "," << e.element;
    const QString studyTime = value(image, 0x0008, 0x0030);
    EXPECT_TRUE(studyTime == before.toString("hhmm") || studyTime == QTime::currentTime().toString("hhmm"))
        << studyTime.toStdString();
    EXPECT_EQ(ed.txtImgNum->text(), "1");
}

TEST_P(HeaderFiller, EachCallTakesTheNextImageNumberAndANewInstanceUid)
{
    frmTransaction& ed = openStudy();
    platform::DicomImage first, second;
    ASSERT_TRUE(modMain::FillDicomHeader(app(), first).ok());
    ASSERT_TRUE(modMain::FillDicomHeader(app(), second).ok());
    EXPECT_EQ(value(first, 0x0020, 0x0013), "1");
    EXPECT_EQ(value(second, 0x0020, 0x0013), "2");
    EXPECT_NE(first.instanceUid(), second.instanceUid());
    EXPECT_EQ(first.seriesUid(), second.seriesUid());
    EXPECT_EQ(first.studyUid(), second.studyUid());
    EXPECT_EQ(ed.txtImgNum->text(), "2");
}

TEST_P(HeaderFiller, TheImageNumberIsTheNumberTheBoxStartsWithPlusOne)
{
    const struct {
        const char* box;
        const char* next;
    } cases[] = {{"7", "8"}, {"", "1"}, {"3abc", "4"}, {"abc", "1"}, {" 12", "13"}};
    frmTransaction& ed = openStudy();
    for (const auto& c : cases) {
        ed.txtImgNum->setText(c.box);
        platform::DicomImage image;
        ASSERT_TRUE(modMain::FillDicomHeader(app(), image).ok());
        EXPECT_EQ(ed.txtImgNum->text(), c.next) << c.box;
        EXPECT_EQ(value(image, 0x0020, 0x0013), c.next) << c.box;
    }
}

TEST_P(HeaderFiller, ADateTheToolkitRefusesStopsBeforeTheImageNumberAdvances)
{
    frmTransaction& ed = openStudy();
    ed.txtBDate->setText("not a date");
    platform::DicomImage image;
    EXPECT_FALSE(modMain::FillDicomHeader(app(), image).ok());
    EXPECT_EQ(ed.txtImgNum->text(), "0");
    EXPECT_FALSE(image.item(0x0010, 0x0040).exists);
}

TEST_P(HeaderFiller, WithoutAnOpenStudyNothingIsStamped)
{
    platform::DicomImage image;
    EXPECT_FALSE(modMain::FillDicomHeader(app(), image).ok());
    EXPECT_EQ(image.studyUid(), "");
}

TV_DB_TEST_SUITE(HeaderFiller);
