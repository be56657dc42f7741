/*
 * Tests saving the image list's New rows into the image store and deleting rows afterwards. The
 * fixture points the store at a root folder with folder "images" and modality US, so each saved
 * file goes to root/images/US/year/year-month-day/88 and is recorded in pacs.tblFile. Checks read
 * the store folder's entries, the table rows, each row's status, the prompter's messages and the
 * log's "Done." line. A failed save must leave rows New and leave nothing recorded for the failed
 * step, and a failed delete keeps the file, its record and its row. Closing the editor or
 * switching studies with New rows asks first.
 */
#include "core/frmLog.h"
#include "core/frmTransaction.h"
#include "images/ctlImageList.h"
#include "images/ops/ServerSave.h"
#include "platform/DicomImage.h"
#include "support/DicomPeers.h"
#include "support/QtPrint.h"
#include "support/ReadOnlyFolder.h"
#include "support/SignedInFixture.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QSysInfo>
#include <QTemporaryDir>
#include <filesystem>

namespace {

// Fixture shared by every save and delete test. It builds the server root, the temporary folder
// and a user folder on a temporary disk, and has helpers for files, table rows, statuses and
// viewer images.
class ImageListSave : public SignedInFixture {
protected:
    QTemporaryDir disk;
    // Server root. Saves write below root/images, which SetUp creates, so only the modality and
    // date levels are left for the save to make.
    QString root;
    QString tempFolder;
    // A folder outside the temporary folder. Its files stand for files of the user's own, which
    // deletes and discards must leave in place.
    QString userFolder;

    void SetUp() override
    {
        SignedInFixture::SetUp();
        if (HasFatalFailure())
            return;
        root = disk.filePath("server");
        tempFolder = disk.filePath("pacstemp");
        userFolder = disk.filePath("user");
        for (const QString& folder : {root + "/images", tempFolder, userFolder})
            ASSERT_TRUE(QDir().mkpath(folder));
        app().g.gServerName = root;
        app().g.gServerFolder = "images";
        app().g.gAcquireModality = "US";
        app().g.gTempFolder = tempFolder;
        // Accession number 88 becomes the last folder level, as fileDir shows.
        editor().txtTransNo->setText("88");
    }

    frmTransaction& editor() { return *app().windows.get<frmTransaction>(); }
    ctlImageList& list() { return *qobject_cast<ctlImageList*>(editor().ctlImageList1.data()); }
    QString logText() { return app().windows.isLoaded("frmLog") ? app().windows.get<frmLog>()->text() : QString(); }

    // Today's year folder, then the year-month-day folder, then the accession number 88. It is
    // computed at call time, so it matches the save only when both run on the same day.
    static QString fileDir() { return QDate::currentDate().toString("yyyy/yyyy-MM-dd") + "/88"; }
    QString serverDir() const { return root + "/images/US/" + fileDir(); }

    // A fatal assertion here ends only this helper, not the calling test. The test then fails on
    // its own later checks.
    static void write(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(file.write(content), content.size());
    }
    // Returns an empty array when the file cannot be opened, so a missing file reads the same as
    // an empty one.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A "New" row for a file written into folder.
    void addNew(const QString& folder, const QString& name, const QByteArray& content)
    {
        write(folder + '/' + name, content);
        list().GrdFilesAddImage("New", "Image", "localtemp", "", folder, name, "");
    }

    // Hidden and system entries are included, so a leftover temporary or ".deleting" file shows
    // up. The list is sorted by name, which makes the comparisons order-free.
    QStringList serverEntries() const
    {
        return QDir(serverDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                           QDir::Name);
    }

    // Ordered by file_id, which gives the order in which the rows were recorded.
    platform::SqlResult fileRows()
    {
        return db().query("SELECT file_id, trans_no, server_name, server_folder, filedir, filename, compname, "
                          "user_id FROM pacs.tblFile ORDER BY file_id");
    }
    int fileRowCount() { return int(fileRows().rows.size()); }

    QStringList statuses()
    {
        QStringList s;
        for (int r = 0; r < list().rowCount(); ++r)
            s << list().cell(r, ctlImageList::Status);
        return s;
    }

    // Delete acts on the selected row, so the row is selected before the click.
    void deleteRow(int row)
    {
        list().grdFiles->selectRow(row);
        list().cmdDel->click();
    }

    // A viewer image of the open study, with a Referenced File ID when one is given.
    std::shared_ptr<ViewerImage> viewerImage(const QString& referencedFileId)
    {
        static int seed = 0;
        const QString path = disk.filePath(QString("viewer%1.dcm").arg(++seed));
        EXPECT_FALSE(peers::writeSecondaryCapture(path, peers::ImageSyntax::ExplicitLittle, seed).isEmpty());
        auto dicom = std::make_unique<platform::DicomImage>();
        EXPECT_TRUE(dicom->read(path).ok());
        if (!referencedFileId.isEmpty())
            EXPECT_TRUE(dicom->add(0x0004, 0x1500, referencedFileId).ok());
        QString error;
        auto image = ViewerImage::fromImage(std::move(dicom), &error);
        EXPECT_TRUE(image) << error.toStdString();
        return image;
    }
};

}

// Files from the temporary folder and from the user folder are both copied, and both originals
// remain. Each table row carries the accession number, root, images/US, the date folder, the host
// name cut to 255 characters and the signed-in user. Each list row becomes Saved with its store
// folder and a file number, and GetFilePath then points at a readable file.
TEST_P(ImageListSave, SavingStoresTheNewFilesUnderModalityYearDayAndAccessionAndListsThemAsSaved)
{
    addNew(tempFolder, "88-a-1.dcm", "first image");
    addNew(userFolder, "imported.dcm", "second image");
    list().cmdSave->click();

    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();
    EXPECT_EQ(serverEntries(), (QStringList{"88-a-1.dcm", "imported.dcm"}));
    EXPECT_EQ(read(serverDir() + "/88-a-1.dcm"), "first image");
    EXPECT_EQ(read(serverDir() + "/imported.dcm"), "second image");
    EXPECT_TRUE(QFile::exists(tempFolder + "/88-a-1.dcm"));
    EXPECT_TRUE(QFile::exists(userFolder + "/imported.dcm"));

    const platform::SqlResult rows = fileRows();
    ASSERT_EQ(rows.rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows.text(i, "trans_no"), "88");
        EXPECT_EQ(rows.text(i, "server_name"), root);
        EXPECT_EQ(rows.text(i, "server_folder"), "images/US");
        EXPECT_EQ(rows.text(i, "filedir"), fileDir());
        EXPECT_EQ(rows.text(i, "compname"), QSysInfo::machineHostName().left(255));
        EXPECT_EQ(rows.text(i, "user_id"), kEmployee);
    }
    EXPECT_EQ(rows.text(0, "filename"), "88-a-1.dcm");
    EXPECT_EQ(rows.text(1, "filename"), "imported.dcm");

    ASSERT_EQ(statuses(), (QStringList{"Saved", "Saved"}));
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(list().cell(r, ctlImageList::FileDir), fileDir());
        EXPECT_EQ(list().cell(r, ctlImageList::FolderServer), "images/US");
        EXPECT_FALSE(list().cell(r, ctlImageList::FileID).isEmpty());
        EXPECT_EQ(read(list().GetFilePath(r)).isEmpty(), false);
    }
    EXPECT_TRUE(logText().contains("Done.")) << logText().toStdString();
}

// An already Saved row from another date is not copied. Today's folders are still made and "Done."
// is logged. The list is reloaded from the table, which holds no row of this study, so it ends
// empty.
TEST_P(ImageListSave, SavingWithNoNewRowsStillMakesTheFoldersAndLogsDone)
{
    list().GrdFilesAddImage("Saved", "Image", root, "images/US", "2020/2020-01-01/88", "old.dcm", "5");
    list().cmdSave->click();
    EXPECT_TRUE(prompter().messages().isEmpty());
    EXPECT_TRUE(QFileInfo(serverDir()).isDir());
    EXPECT_EQ(fileRowCount(), 0);
    EXPECT_EQ(list().rowCount(), 0) << "reloaded from the table, which holds no row of the study";
    EXPECT_TRUE(logText().contains("Done."));
}

// One cause, one message: the first level that cannot be made, with the system's description.
TEST_P(ImageListSave, AMissingRootGivesOneMessageNamingTheFirstLevelAndRecordsNothing)
{
    app().g.gServerName = disk.filePath("nowhere");
    addNew(tempFolder, "a.dcm", "image");
    list().cmdSave->click();

    const QString modality = disk.filePath("nowhere") + "/images/US";
    const QStringList messages = prompter().messages();
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].endsWith(". Check " + modality + ". Nothing was saved.")) << messages[0].toStdString();
    // Longer than the fixed ending, so the system's description really comes before it.
    EXPECT_GT(messages[0].size(), QString(". Check " + modality + ". Nothing was saved.").size())
        << "a description comes first";
    EXPECT_EQ(fileRowCount(), 0);
    EXPECT_EQ(statuses(), QStringList{"New"});
    EXPECT_FALSE(logText().contains("Done."));
}

// Each pass puts a plain file where one level must go and first makes the levels above it as
// folders. For example, at pass 2 the US and year folders exist and the day folder is a file, so
// the message names the day path and the file keeps its content.
TEST_P(ImageListSave, AFileWhereAFolderLevelMustGoFailsWithOneMessageNamingThatLevel)
{
    const QStringList levels = {root + "/images/US", root + "/images/US/" + QDate::currentDate().toString("yyyy"),
                                root + "/images/US/" + QDate::currentDate().toString("yyyy/yyyy-MM-dd"),
                                serverDir()};
    for (int blocked = 0; blocked < levels.size(); ++blocked) {
        SCOPED_TRACE(levels[blocked].toStdString());
        ASSERT_TRUE(QDir(root + "/images").removeRecursively());
        ASSERT_TRUE(QDir().mkpath(root + "/images"));
        for (int level = 0; level < blocked; ++level)
            ASSERT_TRUE(QDir().mkdir(levels[level]));
        write(levels[blocked], "in the way");
        prompter().clear();
        // Empties the list between passes, so each pass saves exactly one New row.
        app().session().setRows({});
        addNew(tempFolder, "a.dcm", "image");

        list().cmdSave->click();
        const QStringList messages = prompter().messages();
        ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
        EXPECT_TRUE(messages[0].endsWith(". Check " + levels[blocked] + ". Nothing was saved."))
            << messages[0].toStdString();
        EXPECT_EQ(read(levels[blocked]), "in the way");
        EXPECT_EQ(fileRowCount(), 0);
        EXPECT_EQ(statuses(), QStringList{"New"});
    }
}

// Empty names, "." and "..", and names with a slash, a backslash, a newline or a tab are refused.
// The message says whether the accession number or the modality is at fault and quotes its value,
// and no folder is made under images.
TEST_P(ImageListSave, AFolderLevelThatIsNoPlainNameIsRefusedAndNothingIsSaved)
{
    const struct {
        const char* modality;
        const char* transNo;
        const char* named;
    } cases[] = {
        {"US", "", "accession number"},      {"US", ".", "accession number"},
        {"US", "..", "accession number"},    {"US", "../88", "accession number"},
        {"US", "8\\8", "accession number"},  {"US", "88\n", "accession number"},
        {"US", "/88", "accession number"},   {"", "88", "modality"},
        {"..", "88", "modality"},            {"U/S", "88", "modality"},
        {"US\t", "88", "modality"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.modality) + " | " + c.transNo);
        prompter().clear();
        app().session().setRows({});
        app().g.gAcquireModality = c.modality;
        editor().txtTransNo->setText(c.transNo);
        addNew(tempFolder, "a.dcm", "image");

        list().cmdSave->click();
        const QStringList messages = prompter().messages();
        ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
        EXPECT_TRUE(messages[0].contains(c.named)) << messages[0].toStdString();
        // Picks the value the message must quote, from whichever field this case breaks.
        const QString value = QString(c.named) == "modality" ? c.modality : c.transNo;
        EXPECT_TRUE(messages[0].contains('"' + value + '"')) << messages[0].toStdString();
        EXPECT_TRUE(QDir(root + "/images").isEmpty()) << "no folder was made";
        EXPECT_EQ(fileRowCount(), 0);
        EXPECT_EQ(statuses(), QStringList{"New"});
    }
    EXPECT_FALSE(logText().contains("Done."));
}

// The file exists at tempFolder/sub/x.dcm, but a name containing a slash is refused before
// anything is copied or recorded.
TEST_P(ImageListSave, AFileNameThatIsNoPlainNameIsNotStored)
{
    ASSERT_TRUE(QDir().mkpath(tempFolder + "/sub"));
    write(tempFolder + "/sub/x.dcm", "image");
    list().GrdFilesAddImage("New", "Image", "localtemp", "", tempFolder, "sub/x.dcm", "");
    list().cmdSave->click();
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].contains("\"sub/x.dcm\"")) << prompter().messages()[0].toStdString();
    EXPECT_TRUE(serverEntries().isEmpty());
    EXPECT_EQ(fileRowCount(), 0);
    EXPECT_EQ(statuses(), QStringList{"New"});
}

// The stored a.dcm is a hard link to the sentinel. If the save had written a new file in its
// place, the link count would drop to 1. A count of 2 shows the existing file was kept and only
// recorded.
TEST_P(ImageListSave, AStoredFileOfTheSameNameAndContentIsTakenWithoutACopy)
{
    ASSERT_TRUE(QDir().mkpath(serverDir()));
    const QString sentinel = disk.filePath("sentinel");
    write(sentinel, "same bytes");
    std::filesystem::create_hard_link(sentinel.toStdString(), (serverDir() + "/a.dcm").toStdString());
    addNew(tempFolder, "a.dcm", "same bytes");

    list().cmdSave->click();
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();
    EXPECT_EQ(std::filesystem::hard_link_count((serverDir() + "/a.dcm").toStdString()), 2u)
        << "the stored file is the one that was there";
    EXPECT_EQ(serverEntries(), QStringList{"a.dcm"});
    EXPECT_EQ(fileRowCount(), 1);
    EXPECT_EQ(statuses(), QStringList{"Saved"});
    EXPECT_TRUE(logText().contains("Done."));
}

// An existing a.dcm with different bytes is neither overwritten nor recorded. The message quotes
// "a.dcm" and says the save is not complete. b.dcm, which comes after it, is not stored either,
// and both rows stay New.
TEST_P(ImageListSave, AStoredFileOfTheSameNameWithOtherContentIsNeverRecordedAsThisImage)
{
    ASSERT_TRUE(QDir().mkpath(serverDir()));
    write(serverDir() + "/a.dcm", "another study's image");
    addNew(tempFolder, "a.dcm", "this image");
    addNew(tempFolder, "b.dcm", "next image");

    list().cmdSave->click();
    const QStringList messages = prompter().messages();
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].contains("\"a.dcm\"")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("not complete")) << messages[0].toStdString();
    EXPECT_EQ(read(serverDir() + "/a.dcm"), "another study's image");
    EXPECT_EQ(serverEntries(), QStringList{"a.dcm"}) << "no copy and no temporary file left";
    EXPECT_EQ(fileRowCount(), 0);
    EXPECT_EQ(statuses(), (QStringList{"New", "New"}));
    EXPECT_FALSE(logText().contains("Done."));
}

// The same file listed twice gets one table row. After the reload the list shows it once.
TEST_P(ImageListSave, AFileListedTwiceIsRecordedOnce)
{
    addNew(tempFolder, "a.dcm", "image");
    list().GrdFilesAddImage("New", "Image", "localtemp", "", tempFolder, "a.dcm", "");
    list().cmdSave->click();
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();
    EXPECT_EQ(fileRowCount(), 1);
    EXPECT_EQ(statuses(), QStringList{"Saved"});
}

// b.dcm is listed but does not exist yet, so the save stores and records a.dcm and then fails on
// b.dcm. Both rows stay New. The repeated save, after b.dcm is written, ends with exactly two
// table rows, one per file.
TEST_P(ImageListSave, ASaveThatFailedPartWayAndIsRepeatedRecordsEachFileOnce)
{
    addNew(tempFolder, "a.dcm", "first");
    list().GrdFilesAddImage("New", "Image", "localtemp", "", tempFolder, "b.dcm", "");
    list().cmdSave->click();

    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].startsWith(kCannotWrite)) << prompter().messages()[0].toStdString();
    EXPECT_EQ(fileRowCount(), 1) << "the file stored before the failure keeps its row";
    EXPECT_EQ(serverEntries(), QStringList{"a.dcm"}) << "no partial file of b.dcm";
    EXPECT_EQ(statuses(), (QStringList{"New", "New"}));
    EXPECT_FALSE(logText().contains("Done."));

    prompter().clear();
    write(tempFolder + "/b.dcm", "second");
    list().cmdSave->click();
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();
    const platform::SqlResult rows = fileRows();
    ASSERT_EQ(rows.rows.size(), 2);
    EXPECT_EQ(rows.text(0, "filename"), "a.dcm");
    EXPECT_EQ(rows.text(1, "filename"), "b.dcm");
    EXPECT_EQ(statuses(), (QStringList{"Saved", "Saved"}));
    EXPECT_TRUE(logText().contains("Done."));
}

// With an over-long user ID, the message begins with the store folder and then the database's own
// text, not the folder-write message.
TEST_P(ImageListSave, ARowTheDatabaseRefusesIsReportedAndNothingIsRecorded)
{
    // user_id holds 20 characters: the folders and the copies can be made, the rows cannot.
    app().gUser.UserID = QString(21, '7');
    addNew(tempFolder, "a.dcm", "first");
    addNew(tempFolder, "b.dcm", "second");
    list().cmdSave->click();

    // The database failed, not the folder: the message says so, and what the database said.
    ASSERT_EQ(prompter().messages().size(), 1);
    const QString message = prompter().messages()[0];
    EXPECT_TRUE(message.startsWith("The database did not record the files saved in " + serverDir() + ": "))
        << message.toStdString();
    EXPECT_FALSE(message.contains(kCannotWrite)) << message.toStdString();
    EXPECT_GT(message.size(), QString("The database did not record the files saved in " + serverDir() + ": ").size());
    EXPECT_EQ(fileRowCount(), 0);
    EXPECT_EQ(statuses(), (QStringList{"New", "New"}));
    EXPECT_FALSE(logText().contains("Done."));
}

// Deleting a New row deletes its file only when the row's folder, once resolved, lies inside the
// temporary folder. A trailing slash still counts as inside. A ".." path or a link that leads to
// the user folder does not, and neither does a sibling whose name merely starts with "pacstemp".
TEST_P(ImageListSave, DeletingANewRowRemovesTheFileOnlyWhenItLiesInTheTemporaryFolder)
{
    ASSERT_TRUE(QDir().mkpath(tempFolder + "/sub"));
    std::filesystem::create_directory_symlink(userFolder.toStdString(), (tempFolder + "/link").toStdString());
    const struct {
        QString folder;     // the row's FileDir
        QString onDisk;     // where the file really is
        bool removed;
    } cases[] = {
        {tempFolder, tempFolder, true},
        {tempFolder + "/sub", tempFolder + "/sub", true},
        {tempFolder + "/", tempFolder, true},
        {userFolder, userFolder, false},
        {tempFolder + "/../user", userFolder, false},
        {tempFolder + "/link", userFolder, false},
        {disk.path() + "/pacstemp-other", disk.path() + "/pacstemp-other", false},
    };
    ASSERT_TRUE(QDir().mkpath(disk.path() + "/pacstemp-other"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        write(c.onDisk + "/x.dcm", "image");
        list().GrdFilesAddImage("New", "Image", "localtemp", "", c.folder, "x.dcm", "");
        deleteRow(0);
        EXPECT_EQ(list().rowCount(), 0);
        EXPECT_EQ(QFile::exists(c.onDisk + "/x.dcm"), !c.removed);
        // Clears any file the delete left, so the next case starts without one.
        QFile::remove(c.onDisk + "/x.dcm");
    }
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();
}

// Deleting a Saved row removes its stored file, its table row and its list row. The temporary
// original is a different file and stays.
TEST_P(ImageListSave, DeletingASavedRowRemovesTheStoredFileItsTableRowAndTheListRow)
{
    addNew(tempFolder, "a.dcm", "first");
    addNew(tempFolder, "b.dcm", "second");
    list().cmdSave->click();
    ASSERT_EQ(statuses(), (QStringList{"Saved", "Saved"}));
    // The row order after the reload is not assumed, so the row holding a.dcm is looked up by
    // name.
    const int row = list().cell(0, ctlImageList::FileName) == "a.dcm" ? 0 : 1;

    deleteRow(row);
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();
    EXPECT_EQ(serverEntries(), QStringList{"b.dcm"});
    const platform::SqlResult rows = fileRows();
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.text(0, "filename"), "b.dcm");
    ASSERT_EQ(list().rowCount(), 1);
    EXPECT_EQ(list().cell(0, ctlImageList::FileName), "b.dcm");
    EXPECT_TRUE(QFile::exists(tempFolder + "/a.dcm")) << "the local copy is not the saved row's file";
}

// A stored file that is already gone is named in a message, but its table row and list row are
// still removed.
TEST_P(ImageListSave, DeletingASavedRowWhoseFileIsMissingSaysSoAndStillRemovesItsRows)
{
    addNew(tempFolder, "a.dcm", "first");
    list().cmdSave->click();
    ASSERT_TRUE(QFile::remove(serverDir() + "/a.dcm"));

    deleteRow(0);
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].contains(serverDir() + "/a.dcm")) << prompter().messages()[0].toStdString();
    EXPECT_EQ(fileRowCount(), 0);
    EXPECT_EQ(list().rowCount(), 0);
}

// A read-only stored file is not made writable to delete it. The exact message is shown, and the
// file, its record and its row all stay.
TEST_P(ImageListSave, AReadOnlyStoredFileIsNotForcedAndKeepsItsRows)
{
    addNew(tempFolder, "a.dcm", "first");
    list().cmdSave->click();
    ASSERT_TRUE(QFile::setPermissions(serverDir() + "/a.dcm", QFile::ReadOwner | QFile::ReadGroup));

    deleteRow(0);
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(prompter().messages()[0],
        "The file " + serverDir() + "/a.dcm could not be deleted: it is read-only. It stays in the list.");
    EXPECT_TRUE(QFile::exists(serverDir() + "/a.dcm"));
    EXPECT_EQ(fileRowCount(), 1);
    EXPECT_EQ(list().rowCount(), 1);
}

// A file that cannot be deleted keeps its record, its list row and its viewer image, and the message names it.
TEST_P(ImageListSave, AFileInAReadOnlyFolderKeepsItsRecordAndRowAndIsNamed)
{
    addNew(tempFolder, "a.dcm", "first");
    list().cmdSave->click();
    ASSERT_EQ(statuses(), QStringList{"Saved"});
    addNew(tempFolder, "b.dcm", "second");
    const struct {
        int row;
        QString file;
    } cases[] = {{0, serverDir() + "/a.dcm"}, {1, tempFolder + "/b.dcm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QByteArray content = read(c.file);
        ViewerImages& images = app().session().viewerImages();
        images.Add(viewerImage(QFileInfo(c.file).fileName()));
        prompter().clear();
        {
            const ReadOnlyFolder readOnly(QFileInfo(c.file).path());
            ASSERT_EQ(readOnly.error(), "");
            deleteRow(c.row);
        }
        ASSERT_EQ(prompter().messages().size(), 1);
        const QString message = prompter().messages()[0];
        EXPECT_TRUE(message.startsWith("The file " + c.file + " could not be deleted: ")) << message.toStdString();
        EXPECT_TRUE(message.endsWith(". It stays in the list.")) << message.toStdString();
        EXPECT_EQ(read(c.file), content);
        EXPECT_EQ(fileRowCount(), 1);
        EXPECT_EQ(statuses(), (QStringList{"Saved", "New"}));
        EXPECT_EQ(images.Count(), c.row + 1);
    }
    EXPECT_EQ(serverEntries(), QStringList{"a.dcm"});
}

// The database failing after the file was set aside: the file gets its name back, nothing is lost.
TEST_P(ImageListSave, ARecordTheDatabaseDoesNotDeleteKeepsItsFileUnderItsName)
{
    addNew(tempFolder, "a.dcm", "first");
    list().cmdSave->click();
    ASSERT_EQ(statuses(), QStringList{"Saved"});
    ASSERT_TRUE(db().exec("ALTER TABLE pacs.tblFile RENAME TO tblFileGone").ok());

    deleteRow(0);
    ASSERT_EQ(prompter().messages().size(), 1);
    const QString message = prompter().messages()[0];
    EXPECT_TRUE(message.startsWith("The database did not delete the record of the file " + serverDir() + "/a.dcm: "))
        << message.toStdString();
    EXPECT_TRUE(message.contains("tblFile", Qt::CaseInsensitive)) << message.toStdString();
    EXPECT_TRUE(message.endsWith(". It stays in the list.")) << message.toStdString();
    EXPECT_EQ(serverEntries(), QStringList{"a.dcm"});
    EXPECT_EQ(read(serverDir() + "/a.dcm"), "first");
    EXPECT_EQ(statuses(), QStringList{"Saved"});
    ASSERT_TRUE(db().exec("ALTER TABLE pacs.tblFileGone RENAME TO tblFile").ok());
    EXPECT_EQ(fileRowCount(), 1);

    prompter().clear();
    deleteRow(0);
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();
    EXPECT_EQ(serverEntries(), QStringList{});
    EXPECT_EQ(fileRowCount(), 0);
    EXPECT_EQ(list().rowCount(), 0);
}

// A folder that cannot be reached (a share not mounted) says nothing about its files: the record stays.
TEST_P(ImageListSave, AStoredFileWhoseFolderIsGoneKeepsItsRecord)
{
    addNew(tempFolder, "a.dcm", "first");
    list().cmdSave->click();
    ASSERT_TRUE(QDir(serverDir()).removeRecursively());

    deleteRow(0);
    EXPECT_EQ(prompter().messages(),
        QStringList{"The file " + serverDir() + "/a.dcm could not be deleted: its folder cannot be reached. "
                    "It stays in the list."});
    EXPECT_EQ(fileRowCount(), 1);
    EXPECT_EQ(list().rowCount(), 1);
}

// A crash between setting the file aside and deleting its record left both: the next delete finishes it.
TEST_P(ImageListSave, ADeleteACrashCutShortIsFinishedByTheNextOne)
{
    addNew(tempFolder, "a.dcm", "first");
    addNew(tempFolder, "b.dcm", "second");
    list().cmdSave->click();
    ASSERT_TRUE(QFile::rename(serverDir() + "/a.dcm", serverDir() + "/.a.dcm.0123456789abcdef.deleting"));
    ASSERT_TRUE(QFile::rename(serverDir() + "/b.dcm", serverDir() + "/.b.dcm.not-ours.deleting"));
    const int a = list().cell(0, ctlImageList::FileName) == "a.dcm" ? 0 : 1;

    deleteRow(a);
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();
    EXPECT_EQ(serverEntries(), QStringList{".b.dcm.not-ours.deleting"});
    EXPECT_EQ(fileRowCount(), 1);
    EXPECT_EQ(statuses(), QStringList{"Saved"});
}

// A file number that is not a number is quoted in a message. Nothing is deleted, from the store,
// the table or the list, and both rows stay.
TEST_P(ImageListSave, ARowWhoseFileNumberIsNoNumberSaysSoAndDeletesNothing)
{
    addNew(tempFolder, "a.dcm", "first");
    list().cmdSave->click();
    ASSERT_EQ(fileRowCount(), 1);
    list().GrdFilesAddImage("Saved", "Image", root, "images/US", fileDir(), "a.dcm", "1 OR 1=1");

    deleteRow(1);
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_TRUE(prompter().messages()[0].contains("\"1 OR 1=1\"")) << prompter().messages()[0].toStdString();
    EXPECT_EQ(fileRowCount(), 1);
    EXPECT_EQ(list().rowCount(), 2);
    EXPECT_EQ(serverEntries(), QStringList{"a.dcm"});
}

// Viewer items are numbered from 1. Only the first image whose Referenced File ID is a.dcm is
// removed, so plain and other move up and the second a.dcm image ends third.
TEST_P(ImageListSave, DeletingRemovesTheFirstViewerImageThatReferencesTheFileName)
{
    ViewerImages& images = app().session().viewerImages();
    const auto plain = viewerImage({});
    const auto other = viewerImage("b.dcm");
    const auto first = viewerImage("a.dcm");
    const auto second = viewerImage("a.dcm");
    for (const auto& image : {plain, other, first, second})
        images.Add(image);
    addNew(tempFolder, "a.dcm", "image");

    deleteRow(0);
    ASSERT_EQ(images.Count(), 3);
    EXPECT_EQ(images.Item(1), plain);
    EXPECT_EQ(images.Item(2), other);
    EXPECT_EQ(images.Item(3), second);
}

// cmdOpenImage loads both rows into the viewer. Deleting a's row removes only a's image, and
// opening leaves b.dcm byte-for-byte as it was written.
TEST_P(ImageListSave, DeletingARowOpenedInTheViewerRemovesItsImageAndOpeningLeavesTheFilesAsStored)
{
    for (const QString name : {"a.dcm", "b.dcm"}) {
        ASSERT_FALSE(
            peers::writeSecondaryCapture(tempFolder + '/' + name, peers::ImageSyntax::ExplicitLittle, 7).isEmpty());
        list().GrdFilesAddImage("New", "Image", "localtemp", "", tempFolder, name, "");
    }
    const QByteArray stored = read(tempFolder + "/b.dcm");
    list().cmdOpenImage->click();
    ViewerImages& images = app().session().viewerImages();
    ASSERT_EQ(images.Count(), 2);

    deleteRow(0);
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join('\n').toStdString();
    ASSERT_EQ(images.Count(), 1);
    EXPECT_EQ(images.Item(1)->path(), tempFolder + "/b.dcm");
    EXPECT_EQ(read(tempFolder + "/b.dcm"), stored);

    deleteRow(0);
    EXPECT_EQ(images.Count(), 0);
}

// With no row selected, delete removes neither a row nor a file.
TEST_P(ImageListSave, DeletingWithoutASelectedRowDoesNothing)
{
    addNew(tempFolder, "a.dcm", "image");
    list().grdFiles->clearSelection();
    list().cmdDel->click();
    EXPECT_EQ(list().rowCount(), 1);
    EXPECT_TRUE(QFile::exists(tempFolder + "/a.dcm"));
}

// Removing the last row keeps the header: ColumnCount columns with "Status" first.
TEST_P(ImageListSave, DeletingTheOnlyRowLeavesTheHeaderOnly)
{
    addNew(tempFolder, "a.dcm", "image");
    deleteRow(0);
    EXPECT_EQ(list().rowCount(), 0);
    EXPECT_EQ(list().grdFiles->columnCount(), ctlImageList::ColumnCount);
    EXPECT_EQ(list().grdFiles->horizontalHeaderItem(0)->text(), "Status");
}

// Closing with three New rows asks one Yes/No/Cancel question that gives their count. Cancel keeps
// the editor and the files. No discards the temporary copies but not the user's own file, and
// records nothing. Yes stores all three and records three rows.
TEST_P(ImageListSave, ClosingTheEditorWithNewImagesAsksAndStaysSavesOrDiscardsThem)
{
    using Answer = platform::Prompter::Answer;
    auto loadThreeNew = [this] {
        addNew(tempFolder, "a.dcm", "A");
        addNew(tempFolder, "b.dcm", "B");
        addNew(userFolder, "mine.dcm", "M");
    };
    const QString question = "This study has 3 new image(s) that are not saved in the image store.\n\n"
                             "Yes saves them now, No discards them, Cancel goes back to the study.";

    loadThreeNew();
    prompter().answer(Answer::Cancel);
    EXPECT_FALSE(editor().close());
    EXPECT_EQ(prompter().messages(), QStringList {question});
    EXPECT_EQ(prompter().calls.last().buttons, platform::Prompter::Buttons::YesNoCancel);
    EXPECT_TRUE(app().windows.isLoaded("frmTransaction"));
    EXPECT_EQ(list().rowCount(), 3);
    EXPECT_TRUE(QFile::exists(tempFolder + "/a.dcm"));

    prompter().clear();
    prompter().answer(Answer::No);
    EXPECT_TRUE(editor().close());
    EXPECT_FALSE(app().windows.isLoaded("frmTransaction"));
    EXPECT_FALSE(QFile::exists(tempFolder + "/a.dcm"));
    EXPECT_FALSE(QFile::exists(tempFolder + "/b.dcm"));
    EXPECT_TRUE(QFile::exists(userFolder + "/mine.dcm")) << "a file of the user's own stays";
    EXPECT_EQ(db().query("SELECT COUNT(*) AS n FROM pacs.tblFile").value(0, "n").toInt(), 0);

    editor().txtTransNo->setText("88");
    loadThreeNew();
    prompter().clear();
    prompter().answer(Answer::Yes);
    EXPECT_TRUE(editor().close());
    EXPECT_EQ(serverEntries(), (QStringList {"a.dcm", "b.dcm", "mine.dcm"}));
    EXPECT_EQ(db().query("SELECT COUNT(*) AS n FROM pacs.tblFile").value(0, "n").toInt(), 3);
}

// Yes is answered, but the save fails for lack of a root, so close returns false and the editor,
// its New row and its file all stay.
TEST_P(ImageListSave, ASaveThatFailsOnCloseKeepsTheEditorAndItsNewImages)
{
    app().g.gServerName = disk.filePath("no-such-root");
    addNew(tempFolder, "a.dcm", "A");
    prompter().answer(platform::Prompter::Answer::Yes);
    EXPECT_FALSE(editor().close());
    EXPECT_TRUE(app().windows.isLoaded("frmTransaction"));
    EXPECT_EQ(app().session().newRowCount(), 1);
    EXPECT_TRUE(QFile::exists(tempFolder + "/a.dcm"));
}

// Loading study 99 and starting a new study each ask about the New row first. Cancel keeps study
// 88 and its row, which makes two questions in total.
TEST_P(ImageListSave, OpeningAnotherStudyOrANewOneAsksFirst)
{
    editor().NewTransaction();
    editor().txtTransNo->setText("88");
    addNew(tempFolder, "a.dcm", "A");
    prompter().answer(platform::Prompter::Answer::Cancel);
    editor().LoadTransaction("99");
    EXPECT_EQ(editor().txtTransNo->text(), "88");
    EXPECT_EQ(app().session().newRowCount(), 1);

    prompter().answer(platform::Prompter::Answer::Cancel);
    editor().NewTransaction();
    EXPECT_EQ(editor().txtTransNo->text(), "88");
    EXPECT_EQ(app().session().newRowCount(), 1);
    EXPECT_EQ(prompter().messages().size(), 2);
}

TV_DB_TEST_SUITE(ImageListSave);
