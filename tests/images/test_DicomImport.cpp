/*
 * Tests DICOM import. ImportDicomFile reads one file into an ImportedFile that holds a list row
 * and a viewer image, or else an error. ImportFolder walks a folder's DICOM-named files and
 * reports each one through the FolderImportSteps callbacks. The fixture records what those
 * callbacks see: progress lines go to lines, imported files go to files, and carryOn lets a test
 * stop the walk after a given count. Samples come from a set of encoding variants of the same
 * images, plus small images made by writeTestImage, so results can be compared with an
 * uncompressed copy or a known header.
 */
#include "images/ops/DicomImport.h"
#include "platform/DicomImage.h"
#include "support/DicomVariants.h"
#include "support/TestDicomFiles.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <map>

namespace {

class DicomImport : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString writeBytes(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        // Fails the current test when the bytes are not written in full, but still returns the
        // path so the caller carries on.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) << path.toStdString();
        return path;
    }

    QString writeImage(const QString& name, int value = 7)
    {
        TestImageSpec spec;
        spec.columns = 4;
        spec.rows = 2;
        // Eight samples fill the 4 by 2 image with the one value.
        spec.samples = QVector<int>(8, value);
        const QString path = dir.filePath(name);
        EXPECT_EQ(writeTestImage(path, spec), "");
        return path;
    }

    // Runs a folder import, keeping what it tells its window.
    FolderImportResult importFolder(const QString& typed, int stopAfter = -1)
    {
        FolderImportSteps steps;
        steps.progress = [this](const QString& line) { lines << line; };
        steps.imported = [this](ImportedFile file) { files.push_back(std::move(file)); };
        // A negative stopAfter never stops the walk. Otherwise the walk goes on only while fewer
        // than stopAfter files are imported, so stopAfter 1 halts after the first file.
        steps.carryOn = [this, stopAfter] { return stopAfter < 0 || int(files.size()) < stopAfter; };
        return ImportFolder(typed, steps);
    }

    QStringList lines;
    std::vector<ImportedFile> files;
};

bool isLossy(const QString& name)
{
    // A variant's name ends with its encoding. Variants with these three suffixes are compared
    // within a tolerance instead of exactly.
    return name.endsWith("1.2.840.10008.1.2.4.50") || name.endsWith("1.2.840.10008.1.2.4.51")
        || name.endsWith("1.2.840.10008.1.2.4.81");
}

bool isDeflated(const QString& name)
{
    // Variants with this suffix are refused by import, so the folder test leaves them out and the
    // refusal test expects them to fail.
    return name.endsWith("1.2.840.10008.1.2.1.99");
}

bool isEncapsulated(const QString& name)
{
    // Matches the family of suffixes that start with the listed prefix, or the single listed
    // suffix. These variants hold their pixels as fragments, which withStreamCut can shorten.
    return name.contains("_1.2.840.10008.1.2.4.") || name.endsWith("_1.2.840.10008.1.2.5");
}

// The file with its last fragment's stream cut to half its length (kept even), the element structure intact: a
// single-frame image's only frame can no longer be decoded.
QByteArray withStreamCut(QByteArray bytes)
{
    // Searches backwards for the four-byte marker that opens a fragment item. The item's 4-byte
    // length follows the marker, and its data starts at offset 8. Returns an empty array when no
    // fragment is found.
    const int item = bytes.lastIndexOf(QByteArray("\xFE\xFF\x00\xE0", 4));
    if (item < 0)
        return {};
    quint32 length = 0;
    // The length is copied raw, so it is read in the host's byte order.
    memcpy(&length, bytes.constData() + item + 4, 4);
    // Keeps half the length, rounded down to even. A length of 1001 keeps 500 and removes 501; a
    // length of 10 keeps 4 and removes 6.
    const quint32 kept = (length / 2) & ~1u;
    bytes.remove(item + 8 + int(kept), int(length - kept));
    // The item's length field is rewritten to the kept size, so the item no longer claims the
    // removed bytes.
    memcpy(bytes.data() + item + 4, &kept, 4);
    return bytes;
}

}

TEST_F(DicomImport, AFolderOfEverySyntaxTheLayerReadsShowsEachFileAsItsUncompressedCopyDoes)
{
    int expected = 0;
    // Deflated variants are refused by import, so only the others are written and counted.
    for (const variants::DicomFile& file : variants::goodFiles()) {
        if (!isDeflated(file.name)) {
            writeBytes(file.name + ".dcm", file.bytes);
            ++expected;
        }
    }
    const FolderImportResult result = importFolder(dir.path());
    ASSERT_EQ(result.error, "");
    ASSERT_EQ(result.imported, expected);
    ASSERT_EQ(int(files.size()), expected);
    std::map<QString, std::shared_ptr<ViewerImage>> uncompressed;
    for (const ImportedFile& file : files) {
        // chopped(4) drops the ".dcm" added when writing. The part before the first underscore
        // names the image, and the rest names its encoding.
        const QString name = file.row.fileName.chopped(4);
        auto& reference = uncompressed[name.section('_', 0, 0)];
        // operator[] creates each image's entry even when no uncompressed variant exists, so the
        // ASSERT on reference below catches a missing reference.
        if (name.endsWith("_1.2.840.10008.1.2.1"))
            reference = file.image;
    }
    for (const ImportedFile& file : files) {
        const QString name = file.row.fileName.chopped(4);
        const auto& reference = uncompressed[name.section('_', 0, 0)];
        ASSERT_TRUE(reference && file.image) << name.toStdString();
        EXPECT_EQ(file.image->frameCount(), reference->frameCount()) << name.toStdString();
        const QSize size(reference->width(), reference->height());
        ASSERT_EQ(QSize(file.image->width(), file.image->height()), size) << name.toStdString();
        for (int frame = 0; frame < reference->frameCount(); ++frame) {
            // Both images are set to the same frame, then rendered at the reference's own size.
            file.image->display.Frame = reference->display.Frame = frame;
            const QImage shown = file.image->render(size).image;
            const QImage wanted = reference->render(size).image;
            if (!isLossy(name)) {
                EXPECT_EQ(shown, wanted) << name.toStdString();
                continue;
            }
            // A lossy variant passes when no pixel's grey level differs from the reference by more
            // than 24.
            int worst = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    worst = std::max(worst, std::abs(qGray(shown.pixel(x, y)) - qGray(wanted.pixel(x, y))));
            EXPECT_LE(worst, 24) << name.toStdString();
        }
    }
}

TEST_F(DicomImport, OneFileKeepsItsOwnHeaderAndItsRowPointsWhereItLies)
{
    const QString path = writeImage("own.dcm");
    platform::DicomImage own;
    ASSERT_TRUE(own.read(path).ok());
    const ImportedFile file = ImportDicomFile(path);
    ASSERT_TRUE(file.ok()) << file.error.toStdString();
    // The expected row is a new local image whose folder is the directory with a trailing
    // separator and whose name is the file name; the server folder and file ID are empty.
    const ImageListRow row {"New", "Image", "localtemp", "", dir.path() + "/", "own.dcm", ""};
    EXPECT_EQ(std::tie(file.row.status, file.row.fileType, file.row.serverName, file.row.serverFolder,
                  file.row.fileDir, file.row.fileName, file.row.fileId),
        std::tie(row.status, row.fileType, row.serverName, row.serverFolder, row.fileDir, row.fileName, row.fileId));
    EXPECT_EQ(file.image->dicom().instanceUid(), own.instanceUid());
    EXPECT_EQ(file.image->dicom().studyUid(), own.studyUid());
    // Element (0004,1500) carries the file name on the imported image, while the UIDs come from
    // the file's own header.
    EXPECT_EQ(file.image->dicom().item(0x0004, 0x1500).text(), "own.dcm");
}

TEST_F(DicomImport, WhatTheLayerRefusesIsNotImportedAndSaysWhy)
{
    struct Case {
        QString name;
        QByteArray bytes;
        QString says;
    };
    std::vector<Case> cases;
    // Each case pairs a file with a phrase its error must contain. Deflated variants, hostile
    // variants and plain text each have their own phrase.
    for (const variants::DicomFile& file : variants::goodFiles()) {
        if (isDeflated(file.name))
            cases.push_back({file.name, file.bytes, "deflated"});
    }
    for (const variants::DicomFile& file : variants::hostileFiles())
        cases.push_back({file.name, file.bytes, "does not hold"});
    cases.push_back({"text", "not a DICOM file at all", "Not a DICOM file"});
    for (const Case& c : cases) {
        const ImportedFile file = ImportDicomFile(writeBytes(c.name + ".dcm", c.bytes));
        EXPECT_FALSE(file.ok()) << c.name.toStdString();
        EXPECT_FALSE(file.image);
        EXPECT_TRUE(file.error.contains(c.says)) << c.name.toStdString() << ": " << file.error.toStdString();
    }
}

TEST_F(DicomImport, ADamagedFileStopsAFolderImportNamingItAndTheFilesBeforeItStay)
{
    writeImage("a.dcm");
    writeImage("B.DCM");
    // In name order ignoring case, the damaged file comes third, so a and B are imported before it
    // and d is never reached.
    const QString damaged = writeBytes("c.dcm", variants::truncatedFiles().front().bytes);
    writeImage("d.Dcm");
    const FolderImportResult result = importFolder(dir.path());
    EXPECT_EQ(result.imported, 2);
    EXPECT_TRUE(result.error.contains(damaged)) << result.error.toStdString();
    // The count compares the files imported with all the DICOM-named files in the folder,
    // including the one never reached.
    EXPECT_TRUE(result.error.contains("2 of its 4 files were imported")) << result.error.toStdString();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].row.fileName, "a.dcm");
    EXPECT_EQ(files[1].row.fileName, "B.DCM");
    const QString folder = dir.path() + "/";
    // Progress shows "starting", then each file's full path followed by "." once that file is
    // imported. The damaged path gets no dot, and "done" never comes.
    EXPECT_EQ(lines, QStringList({"starting", folder + "a.dcm", ".", folder + "B.DCM", ".", damaged}));
}

TEST_F(DicomImport, AFolderImportTakesDicomNamesInAnyCaseAndNothingElse)
{
    writeImage("x.DCM");
    writeImage("y.dcm");
    writeImage("z.Dcm");
    writeImage("DICOMDIR");
    writeImage("notes.txt");
    writeImage("dcm");
    // A folder whose name ends in .dcm is not listed, and its contents are not walked.
    QDir(dir.path()).mkdir("sub.dcm");
    writeImage("sub.dcm/inner.dcm");
    // Only names ending in .dcm, in any case and with something before the dot, are taken.
    // DICOMDIR, a bare "dcm" and the text file are left out.
    EXPECT_EQ(ListFolderToImport(folderToImport(dir.path())).fileNames, QStringList({"x.DCM", "y.dcm", "z.Dcm"}));
    for (const auto& [name, taken] : std::vector<std::pair<QString, bool>> {{"a.dcm", true}, {"A.DCM", true},
             {"a.b.dcm", true}, {".dcm", false}, {"a.dcm.txt", false}, {"DICOMDIR", false}, {"adcm", false}})
        EXPECT_EQ(isFolderImportName(name), taken) << name.toStdString();
}

TEST_F(DicomImport, TheTypedFolderGetsOneSeparatorAndEveryRowPointsIntoIt)
{
    writeImage("one.dcm");
    // The folder is typed once without and once with a trailing separator. Both give exactly one
    // separator, in the row and in the progress path alike.
    for (const QString& typed : {dir.path(), dir.path() + "/"}) {
        files.clear();
        lines.clear();
        const FolderImportResult result = importFolder(typed);
        EXPECT_EQ(result.error, "");
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].row.fileDir, dir.path() + "/");
        EXPECT_EQ(lines, QStringList({"starting", dir.path() + "/one.dcm", ".", "done"}));
    }
}

TEST_F(DicomImport, AnEmptyFolderOnlyStartsAndEndsAndAMissingOneSaysSo)
{
    EXPECT_EQ(importFolder(dir.path()).error, "");
    EXPECT_EQ(lines, QStringList({"starting", "done"}));
    lines.clear();
    // A folder that cannot be read fails before "starting", so no progress line appears.
    const FolderImportResult missing = importFolder(dir.filePath("nowhere"));
    EXPECT_TRUE(missing.error.contains("cannot be read")) << missing.error.toStdString();
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(DicomImport, AFolderImportStopsWhenItsWindowSaysSo)
{
    writeImage("1.dcm");
    writeImage("2.dcm");
    const FolderImportResult result = importFolder(dir.path(), 1);
    // carryOn turns false after the first import, so the second file is not imported and "done" is
    // never reported.
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.imported, 1);
    EXPECT_EQ(files.size(), 1u);
    EXPECT_FALSE(lines.contains("done"));
}

TEST_F(DicomImport, TheSameFileTwiceGivesTwoRowsAndTheViewerKeepsOneImage)
{
    const QString path = writeImage("twice.dcm");
    const ImportedFile first = ImportDicomFile(path);
    // The same path imported twice gives two rows with the same name, but the viewer holds only
    // one image for them.
    const ImportedFile second = ImportDicomFile(path);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first.row.fileName, second.row.fileName);
    ViewerImages viewer;
    viewer.Add(first.image);
    viewer.Add(second.image);
    EXPECT_EQ(viewer.Count(), 1);
}

TEST_F(DicomImport, ACompressedStreamCutShortIsRefusedByNameWhenImportedOrOpened)
{
    int checked = 0;
    for (const variants::DicomFile& good : variants::goodFiles()) {
        // Variants with "frames" in their names are left out, since cutting only their last
        // fragment would not touch the earlier frames.
        if (!isEncapsulated(good.name) || good.name.contains("frames"))
            continue;
        const QString path = writeBytes(good.name + ".dcm", withStreamCut(good.bytes));
        const ImportedFile file = ImportDicomFile(path);
        EXPECT_FALSE(file.ok()) << good.name.toStdString();
        EXPECT_TRUE(file.error.contains(path)) << file.error.toStdString();
        QString error;
        // ViewerImage::fromFile must refuse the same file and name its path, just as the import
        // does.
        EXPECT_FALSE(ViewerImage::fromFile(path, &error)) << good.name.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        ++checked;
    }
    // At least five variants must be checked, so the test cannot pass by finding none to check.
    EXPECT_GE(checked, 5);
}

TEST_F(DicomImport, AFolderImportedAgainSkipsTheFilesTheStudyListsAndCountsThem)
{
    const QString listedPath = writeImage("a.dcm");
    // Listed by its image, as a file saved from the folder before is: elsewhere, with the same UID.
    const QString listedByUid = writeImage("b.dcm");
    writeImage("c.dcm");
    // The UID comes from importing b.dcm once on its own, outside the folder import. That import
    // touches neither files nor lines.
    const QString listedUid = ImportDicomFile(listedByUid).image->dicom().instanceUid();

    FolderImportSteps steps;
    steps.progress = [this](const QString& line) { lines << line; };
    steps.imported = [this](ImportedFile file) { files.push_back(std::move(file)); };
    steps.carryOn = [] { return true; };
    // pathListed matches a.dcm by its path and instanceListed matches b.dcm by its UID. Each match
    // counts as skipped, not imported.
    steps.pathListed = [&](const QString& path) { return path == listedPath; };
    steps.instanceListed = [&](const QString& uid) { return uid == listedUid; };
    const FolderImportResult result = ImportFolder(dir.path(), steps);
    EXPECT_EQ(result.imported, 1);
    EXPECT_EQ(result.skipped, 2);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].row.fileName, "c.dcm");
    // The skip count is reported once, just before "done".
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"2 already listed, skipped", "done"}));
}

TEST_F(DicomImport, AStoppedFolderImportSaysHowFarItCame)
{
    writeImage("1.dcm");
    writeImage("2.dcm");
    writeImage("3.dcm");
    const FolderImportResult result = importFolder(dir.path(), 1);
    // The line compares the files imported with all the DICOM files listed.
    EXPECT_EQ(result.stoppedLine(), "stopped after 1 of 3 files");
}

TEST_F(DicomImport, ANameThatCannotBeStoredIsRefusedWithTheReason)
{
    // A backslash or a tab in the file name makes the import refuse the file.
    for (const QString& name : {QString("a\\b.dcm"), QString("tab\there.dcm")}) {
        const ImportedFile file = ImportDicomFile(writeImage(name));
        EXPECT_FALSE(file.ok()) << name.toStdString();
        EXPECT_TRUE(file.error.contains("name cannot be stored")) << file.error.toStdString();
    }
}

TEST_F(DicomImport, AFileOfAnotherPatientIsNamedForTheLog)
{
    const ImportedFile file = ImportDicomFile(writeImage("other.dcm"));
    ASSERT_TRUE(file.ok());
    const QString id = file.image->dicom().item(0x0010, 0x0020).text();
    // An empty line means the file's patient ID equals the given one. A different given ID yields
    // a line naming the file's path and that ID.
    EXPECT_EQ(otherPatientLine(file, id), "");
    const QString line = otherPatientLine(file, "H-77");
    EXPECT_TRUE(line.contains(dir.filePath("other.dcm"))) << line.toStdString();
    EXPECT_TRUE(line.contains("H-77")) << line.toStdString();
}
