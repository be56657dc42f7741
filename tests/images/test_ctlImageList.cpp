/*
 * Tests ctlImageList, the file grid inside the transaction editor. The fixture reaches the list
 * through the editor window, inserts pacs.tblFile rows directly, and reads a grid row back as its
 * cells. The tests cover the column captions, how GrdFilesAddImage places its arguments,
 * LoadImages from the database, how GetFilePath joins path parts for New and Saved rows,
 * separators and the server override, tracing in maintenance mode, and the import-folder frame.
 */
#include "core/frmOptions.h"
#include "core/frmTransaction.h"
#include "images/ctlImageList.h"
#include "support/QtPrint.h"
#include "support/SignedInFixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

class ImageList : public SignedInFixture {
protected:
    frmTransaction& editor() { return *app().windows.get<frmTransaction>(); }
    // The control is reached through the editor's ctlImageList1 member and cast to ctlImageList.
    ctlImageList& list() { return *qobject_cast<ctlImageList*>(editor().ctlImageList1.data()); }

    void insertFile(const QString& transNo, const QString& server, const QString& folder, const QString& dir,
                    const QString& name)
    {
        // compname and user_id are fixed. In this void helper a failed ASSERT returns only from
        // the helper, not from the test.
        ASSERT_TRUE(db().exec("INSERT INTO pacs.tblFile (trans_no, server_name, server_folder, filedir, filename, "
                              "compname, user_id) VALUES (?, ?, ?, ?, ?, 'PC', '1001')",
                              {transNo, server, folder, dir, name})
                        .ok());
    }

    QStringList row(int r)
    {
        QStringList cells;
        // Reads every column in enum order, from 0 to ColumnCount - 1.
        for (int c = 0; c < ctlImageList::ColumnCount; ++c)
            cells << list().cell(r, ctlImageList::Column(c));
        return cells;
    }
};

}

TEST_P(ImageList, TheEditorHoldsOneListWithItsSevenColumns)
{
    ctlImageList& l = list();
    ASSERT_EQ(l.grdFiles->columnCount(), 7);
    QStringList captions;
    for (int c = 0; c < 7; ++c)
        captions << l.grdFiles->horizontalHeaderItem(c)->text();
    EXPECT_EQ(captions, (QStringList{"Status", "Type", "FileName", "Server", "Folder Server", "FileID", "FileDir"}));
    EXPECT_EQ(l.rowCount(), 0);
}

TEST_P(ImageList, AddingPutsTheCallersArgumentsIntoTheirColumns)
{
    // Arguments are status, type, server, folder, dir, name and file id. The grid stores them in
    // its own column order, shown in the expected row.
    list().GrdFilesAddImage("New", "Image", "localtemp", "", "/tmp/pacstemp", "88-x-1.dcm", "");
    // Adding the same file twice keeps both rows.
    list().GrdFilesAddImage("New", "Image", "localtemp", "", "/tmp/pacstemp", "88-x-1.dcm", "");
    ASSERT_EQ(list().rowCount(), 2);
    EXPECT_EQ(row(0), (QStringList{"New", "Image", "88-x-1.dcm", "localtemp", "", "", "/tmp/pacstemp"}));
    EXPECT_EQ(row(1), row(0));
}

TEST_P(ImageList, LoadingListsTheStudysStoredFilesWithTheirTypesAndDropsNewRows)
{
    insertFile("88", "/store", "images/US", "2024/2024-03-05/88", "scan.dcm");
    insertFile("88", "/store", "images/US", "2024/2024-03-05/88", "clip.avi");
    insertFile("88", "/store", "images/US", "2024/2024-03-05/88", "photo.jpg");
    // Upper-case ".DCM" and a dotted name are both expected as "Image", ".avi" as "Video", and
    // ".jpg" as its bare extension.
    insertFile("88", "/store", "images/US", "2024/2024-03-05/88", "IMG.DCM");
    insertFile("88", "/store", "images/US", "2024/2024-03-05/88", "1.2.840.5.dcm");
    // This row belongs to study 89 and must not be loaded for study 88.
    insertFile("89", "/store", "images/US", "2024/2024-03-05/89", "other.dcm");
    editor().txtTransNo->setText("88");
    // This New row is expected to be gone after loading, since only the five stored rows remain.
    list().GrdFilesAddImage("New", "Image", "localtemp", "", "/tmp", "n.dcm", "");

    list().LoadImages();
    ASSERT_EQ(list().rowCount(), 5);
    QStringList types, names;
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(list().cell(r, ctlImageList::Status), "Saved");
        EXPECT_EQ(list().cell(r, ctlImageList::Server), "/store");
        EXPECT_FALSE(list().cell(r, ctlImageList::FileID).isEmpty());
        types << list().cell(r, ctlImageList::Type);
        names << list().cell(r, ctlImageList::FileName);
    }
    QStringList expected = {"Image", "Video", "jpg", "Image", "Image"};
    QStringList expectedNames = {"scan.dcm", "clip.avi", "photo.jpg", "IMG.DCM", "1.2.840.5.dcm"};
    // The load order is not assumed, so each type is looked up by its file name.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(types[names.indexOf(expectedNames[i])], expected[i]) << expectedNames[i].toStdString();

    // A study with no rows leaves the grid empty.
    editor().txtTransNo->setText("90");
    list().LoadImages();
    EXPECT_EQ(list().rowCount(), 0);
}

TEST_P(ImageList, FilePathsOfNewAndSavedRows)
{
    list().GrdFilesAddImage("New", "Image", "localtemp", "", "/tmp", "x.dcm", "");
    list().GrdFilesAddImage("Saved", "Image", "/e/store", "images/US", "2024/2024-03-05/77", "a.dcm", "3");
    // A status other than New or Saved is expected to give an empty path.
    list().GrdFilesAddImage("Other", "Image", "/e/store", "images/US", "2024", "a.dcm", "3");
    // A New row joins dir and name. A Saved row joins server, folder, dir and name.
    EXPECT_EQ(list().GetFilePath(0), "/tmp/x.dcm");
    EXPECT_EQ(list().GetFilePath(1), "/e/store/images/US/2024/2024-03-05/77/a.dcm");
    EXPECT_EQ(list().GetFilePath(2), "");

    // With the override set to "1", gServerName takes the place of the row's own server.
    app().g.gServerName = "/d/img";
    app().g.gOverrideImgPath = "1";
    EXPECT_EQ(list().GetFilePath(1), "/d/img/images/US/2024/2024-03-05/77/a.dcm");
    app().g.gOverrideImgPath = "";
    EXPECT_EQ(list().GetFilePath(1), "/e/store/images/US/2024/2024-03-05/77/a.dcm");
}

TEST_P(ImageList, APartEndingWithASeparatorGetsNoSecondOne)
{
    // An imported file's folder ends with "/", as may a root or folder typed into the settings.
    const struct {
        QString status, server, folder, dir, path;
    } cases[] = {{"New", "localtemp", "", "/data/big/", "/data/big/big5.dcm"},
        {"Saved", "/e/store/", "images/US/", "2024/2024-03-05/77/", "/e/store/images/US/2024/2024-03-05/77/big5.dcm"},
        {"Saved", "/e/store", "", "2024", "/e/store/2024/big5.dcm"}};
    for (const auto& c : cases) {
        list().GrdFilesAddImage(c.status, "Image", c.server, c.folder, c.dir, "big5.dcm", "3");
        EXPECT_EQ(list().GetFilePath(list().rowCount() - 1), c.path);
    }
}

TEST_P(ImageList, RowsWrittenByStationsOfTheOtherPlatformReadAsPathsHere)
{
    // Backslashes become forward slashes, so the UNC root "\\srv\share" becomes "//srv/share".
    list().GrdFilesAddImage("New", "Image", "localtemp", "", "C:\\pacstemp\\", "x.dcm", "");
    list().GrdFilesAddImage("Saved", "Image", "\\\\srv\\share", "images\\US", "2024\\2024-03-05\\77", "a.dcm", "3");
    EXPECT_EQ(list().GetFilePath(0), "C:/pacstemp/x.dcm");
    EXPECT_EQ(list().GetFilePath(1), "//srv/share/images/US/2024/2024-03-05/77/a.dcm");

    app().g.gServerName = "/srv/img";
    app().g.gOverrideImgPath = "1";
    // The override also applies to a row whose parts were converted.
    EXPECT_EQ(list().GetFilePath(1), "/srv/img/images/US/2024/2024-03-05/77/a.dcm");
}

TEST_P(ImageList, OnlyTheNumberOneSwitchesTheServerOverrideOn)
{
    list().GrdFilesAddImage("Saved", "Image", "/e/store", "images/US", "2024", "a.dcm", "3");
    app().g.gServerName = "/d/img";
    const struct {
        const char* setting;
        bool on;
    } cases[] = {{"1", true}, {" 1 ", true}, {"1.0", true}, {"0", false}, {"2", false}, {"yes", false}, {"", false}};
    for (const auto& c : cases) {
        app().g.gOverrideImgPath = c.setting;
        EXPECT_EQ(list().GetFilePath(0).startsWith("/d/img/"), c.on) << c.setting;
    }
}

TEST_P(ImageList, MaintenanceModeTracesEveryAddedRow)
{
    // With maintenance mode off, adding a row shows no messages.
    list().GrdFilesAddImage("New", "Image", "localtemp", "", "/tmp", "quiet.dcm", "");
    EXPECT_TRUE(prompter().messages().isEmpty());

    // The settings dialog loaded hidden: the switch is off.
    auto* options = app().windows.get<frmOptions>();
    list().GrdFilesAddImage("New", "Image", "localtemp", "", "/tmp", "still-quiet.dcm", "");
    EXPECT_TRUE(prompter().messages().isEmpty());

    // With the dialog shown and the box checked, each add traces "A", then the cells in column
    // order joined by " -- ", then "b".
    app().windows.show("frmOptions");
    options->chkDebugMode->setChecked(true);
    list().GrdFilesAddImage("New", "Image", "localtemp", "", "/tmp", "traced.dcm", "");
    EXPECT_EQ(prompter().messages(),
              (QStringList{"A", "New -- Image -- traced.dcm -- localtemp --  --  -- /tmp", "b"}));

    // Closing the dialog turns the switch off again.
    options->cmdCancel->click();
    prompter().clear();
    list().GrdFilesAddImage("New", "Image", "localtemp", "", "/tmp", "quiet-again.dcm", "");
    EXPECT_TRUE(prompter().messages().isEmpty());
    // All four adds made rows, whether they were traced or not.
    EXPECT_EQ(list().rowCount(), 4);
}

TEST_P(ImageList, TheImportFolderBoxShowsAndHidesItsFrame)
{
    // The frame starts hidden and follows the checkbox each way.
    EXPECT_TRUE(list().fraImport->isHidden());
    list().chkImportFolder->setChecked(true);
    EXPECT_FALSE(list().fraImport->isHidden());
    list().chkImportFolder->setChecked(false);
    EXPECT_TRUE(list().fraImport->isHidden());
}

TV_DB_TEST_SUITE(ImageList);
