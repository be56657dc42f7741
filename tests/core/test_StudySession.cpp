/*
 * Tests StudySession, which holds at most one open study, the image-list rows of that study and
 * the viewer's images, and announces changes through signals. It also tests CaptureSessionStill,
 * which writes a frame as a DICOM file for the open study. open() starts a study, and update,
 * setImageNumber and newSeries edit it. addRow, removeRow and setRows change the rows, and close()
 * drops the study and its rows. QSignalSpy counts the announcements, showing that edits changing
 * nothing emit nothing and that study and row calls do nothing while no study is open.
 */
#include "capture/ops/StillCapture.h"
#include "core/ops/StudySession.h"
#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fixed UIDs let tests see which fields an edit replaced. The default image number 5 is why a
// capture is expected to leave 6.
OpenStudy study(const QString& seriesNumber = "3", qint64 imageNumber = 5)
{
    OpenStudy s;
    s.transNo = "88";
    s.studyUid = "1.2.3";
    s.seriesUid = "1.2.3.4";
    s.seriesNumber = seriesNumber;
    s.imageNumber = imageNumber;
    s.lastName = "DOE";
    return s;
}

// Rows built here count in newRowCount; the "Saved" row in the row test does not.
ImageListRow newRow(const QString& name)
{
    return {"New", "Image", "localtemp", "", "/tmp", name, ""};
}

}

TEST(StudySessionTest, WithoutAStudyNothingIsListedOrAdvanced)
{
    StudySession session;
    QSignalSpy studyChanged(&session, &StudySession::studyChanged);
    EXPECT_FALSE(session.study());
    EXPECT_FALSE(session.addRow(newRow("a.dcm")));
    session.setImageNumber(4);
    session.newSeries();
    EXPECT_FALSE(session.study());
    EXPECT_TRUE(session.rows().empty());
    EXPECT_EQ(studyChanged.count(), 0);
}

TEST(StudySessionTest, ANewSeriesTakesTheNextNumberANewUidAndStartsTheImagesAgain)
{
    // " 7 " shows the series number is trimmed before adding one. Empty and non-numeric numbers
    // both restart at "1".
    const struct {
        const char* series;
        const char* next;
    } cases[] = {{"3", "4"}, {" 7 ", "8"}, {"", "1"}, {"abc", "1"}};
    for (const auto& c : cases) {
        StudySession session;
        session.open(study(c.series));
        QSignalSpy studyChanged(&session, &StudySession::studyChanged);
        session.newSeries();
        EXPECT_EQ(session.study()->seriesNumber, c.next) << c.series;
        EXPECT_NE(session.study()->seriesUid, "1.2.3.4");
        EXPECT_EQ(session.study()->imageNumber, 0);
        EXPECT_EQ(session.study()->studyUid, "1.2.3");
        EXPECT_EQ(studyChanged.count(), 1);
    }
}

TEST(StudySessionTest, AnEditThatChangesNothingIsNotAnnounced)
{
    StudySession session;
    session.open(study());
    QSignalSpy studyChanged(&session, &StudySession::studyChanged);
    // Updating with an equal study and setting the current image number 5 both leave the count at
    // 0. The rename and the move to 6 then add one announcement each, giving 2.
    session.update(study());
    session.setImageNumber(5);
    EXPECT_EQ(studyChanged.count(), 0);
    OpenStudy renamed = study();
    renamed.lastName = "ROE";
    session.update(renamed);
    session.setImageNumber(6);
    EXPECT_EQ(studyChanged.count(), 2);
    EXPECT_EQ(session.study()->lastName, "ROE");
    EXPECT_EQ(session.study()->imageNumber, 6);
}

TEST(StudySessionTest, RowsAreAnnouncedAsTheyChangeAndGoWithTheStudy)
{
    StudySession session;
    session.open(study());
    QSignalSpy added(&session, &StudySession::rowAdded);
    QSignalSpy removed(&session, &StudySession::rowRemoved);
    QSignalSpy reset(&session, &StudySession::rowsReset);
    QSignalSpy changed(&session, &StudySession::rowsChanged);

    ASSERT_TRUE(session.addRow(newRow("a.dcm")));
    ASSERT_TRUE(session.addRow({"Saved", "Image", "/srv", "images/US", "2024", "b.dcm", "7"}));
    ASSERT_TRUE(session.addRow(newRow("c.dcm")));
    EXPECT_EQ(added.count(), 3);
    // rowAdded carries the index of the new row; the third row added sits at index 2.
    EXPECT_EQ(added.last().at(0).toInt(), 2);
    EXPECT_EQ(session.newRowCount(), 2);

    // With three rows, index 3 is past the end, so nothing is removed and false is returned.
    EXPECT_FALSE(session.removeRow(3));
    ASSERT_TRUE(session.removeRow(0));
    EXPECT_EQ(removed.last().at(0).toInt(), 0);
    EXPECT_EQ(session.rows().front().fileName, "b.dcm");
    EXPECT_EQ(session.newRowCount(), 1);

    // setRows emits rowsReset, and rowsChanged accompanies every change: three adds, one remove
    // and one reset make 5.
    session.setRows({newRow("d.dcm")});
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(changed.count(), 5);

    // The viewer's images stay: the viewer is a window of its own.
    session.viewerImages().Add(std::make_shared<ViewerImage>());
    // close() resets the rows a second time but leaves the viewer's image list alone.
    session.close();
    EXPECT_FALSE(session.study());
    EXPECT_TRUE(session.rows().empty());
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(session.viewerImages().Count(), 1);
    EXPECT_FALSE(session.addRow(newRow("e.dcm")));
}

TEST(StudySessionTest, AStillOfTheSessionIsWrittenListedShownAndAdvancesTheImageNumber)
{
    QTemporaryDir dir;
    QImage frame(64, 48, QImage::Format_RGB888);
    frame.fill(Qt::darkCyan);
    StudySession session;
    // Only dcmPath and dcmName of these files are read by the test, to find what the capture
    // wrote.
    const StillFiles files(dir.path(), "88", "2024_03_15_10_20_30_AM", 1);
    // With no open study the capture returns kNoStudyOpen before anything is written to disk.
    EXPECT_EQ(CaptureSessionStill(session, frame, files, "GENERAL HOSPITAL"), kNoStudyOpen);
    EXPECT_FALSE(QFileInfo::exists(files.dcmPath));

    session.open(study());
    // An empty string means the capture succeeded.
    ASSERT_EQ(CaptureSessionStill(session, frame, files, "GENERAL HOSPITAL"), "");
    // The image number advances from 5 to 6, and the written file carries 6.
    EXPECT_EQ(session.study()->imageNumber, 6);
    ASSERT_EQ(session.rows().size(), 1u);
    EXPECT_EQ(session.rows()[0].fileName, files.dcmName);
    EXPECT_EQ(session.rows()[0].fileDir, dir.path());
    ASSERT_EQ(session.viewerImages().Count(), 1);
    // The viewer's list is indexed from 1. The viewer copy carries the file name in a tag that the
    // file on disk is checked not to have.
    EXPECT_EQ(session.viewerImages().Item(1)->dicom().item(0x0004, 0x1500).text(), files.dcmName);

    platform::DicomImage written;
    ASSERT_TRUE(written.read(files.dcmPath).ok());
    EXPECT_EQ(written.item(0x0020, 0x0013).text(), "6");
    EXPECT_FALSE(written.item(0x0004, 0x1500).exists);

    // A file that cannot be written is neither listed nor shown.
    const StillFiles nowhere(dir.filePath("gone"), "88", "2024_03_15_10_20_30_AM", 2);
    EXPECT_NE(CaptureSessionStill(session, frame, nowhere, "GENERAL HOSPITAL"), "");
    EXPECT_EQ(session.rows().size(), 1u);
    EXPECT_EQ(session.viewerImages().Count(), 1);
}
