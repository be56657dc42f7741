/*
 * Tests the conversion of non-DICOM files into DICOM for an open study. nonDicomSource picks a
 * kind and format from a file name and its first bytes. ImportNonDicomFile writes a converted file
 * into a temporary folder and returns a row and a viewer image, or else an error. Pictures become
 * secondary capture images; clips become one multi-frame image, keeping YCbCr-coded motion JPEG
 * frames undecoded and decoding other codings frame by frame. Clip tests use the recorded clips of
 * RecordedClipSuite, whose folder s_dir and sample s_clip are shared.
 */
#include "images/ops/PictureImport.h"
#include "platform/DicomImage.h"
#include "support/ClipFixture.h"
#include "support/DemuxedClip.h"
#include "support/DicomChecks.h"
#include "platform/AviClip.h"
#include "viewer/ops/ViewerImage.h"

#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcvrat.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <gtest/gtest.h>

namespace {

class PictureImport : public RecordedClipSuite {
protected:
    QTemporaryDir source;
    QTemporaryDir temporary;
    // The study the imports belong to. Each import reads and writes its imageNumber, so tests set
    // that number before importing.
    OpenStudy study = [] {
        OpenStudy s;
        s.transNo = "ACC7";
        s.studyUid = "1.2.3.4";
        s.seriesUid = "1.2.3.4.1";
        s.seriesNumber = "1";
        s.lastName = "DOE";
        s.firstName = "JANE";
        s.modality = "US";
        return s;
    }();

    QString picture(const QString& name, const char* format, QColor colour = QColor(10, 200, 30))
    {
        // A 4 by 3 picture of one colour, so any pixel shows whether the colour survived
        // conversion.
        QImage image(4, 3, QImage::Format_RGB888);
        image.fill(colour);
        const QString path = source.filePath(name);
        EXPECT_TRUE(image.save(path, format)) << path.toStdString();
        return path;
    }

    QString copyOf(const QString& path, const QString& name, qsizetype bytes = -1)
    {
        QFile in(path);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const QString target = source.filePath(name);
        QFile out(target);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // A non-negative bytes copies only that many leading bytes, which gives a truncated file.
        out.write(bytes < 0 ? in.readAll() : in.read(bytes));
        return target;
    }

    ImportedFile import(const QString& path) { return ImportNonDicomFile(path, study, "General", temporary.path()); }

    // Hidden files are listed too, so no file an import leaves in the folder escapes the check.
    QStringList written() const { return QDir(temporary.path()).entryList(QDir::Files | QDir::Hidden); }
};

}

TEST(NonDicomSource, TheFormatIsTakenAtTheLastDotInAnyCaseAndANameWithoutOneByItsContent)
{
    // The kind and format come from the name's extension when it has one, and from these leading
    // bytes otherwise. frame.bmp, for example, is BMP despite its PNG head.
    const QByteArray bmp("BM\0\0", 4), jpeg("\xFF\xD8\xFF\xE0", 4), png("\x89PNG\r\n\x1A\n", 8);
    const QByteArray avi("RIFF\0\0\0\0AVI LIST", 16);
    const struct {
        const char* name;
        QByteArray head;
        NonDicomKind kind;
        const char* base;
        const char* format;
    } cases[] = {
        {"photo.jpg", jpeg, NonDicomKind::Picture, "photo", "JPEG"},
        {"photo.JPG", jpeg, NonDicomKind::Picture, "photo", "JPEG"},
        {"scan.2024.jpeg", jpeg, NonDicomKind::Picture, "scan.2024", "JPEG"},
        {"a.b.jpg", jpeg, NonDicomKind::Picture, "a.b", "JPEG"},
        {"old.DIB", bmp, NonDicomKind::Picture, "old", "BMP"},
        {"frame.bmp", png, NonDicomKind::Picture, "frame", "BMP"},
        {"x.Png", png, NonDicomKind::Picture, "x", "PNG"},
        {"clip.AVI", avi, NonDicomKind::Clip, "clip", ""},
        {"notes.txt", bmp, NonDicomKind::Unsupported, "notes", ""},
        {"noextension", bmp, NonDicomKind::Picture, "noextension", "BMP"},
        {"camera", jpeg, NonDicomKind::Picture, "camera", "JPEG"},
        {"shot.", png, NonDicomKind::Picture, "shot", "PNG"},
        {"movie", avi, NonDicomKind::Clip, "movie", ""},
        {"unknown", QByteArray("hello"), NonDicomKind::Unsupported, "unknown", ""},
    };
    // The base name is everything before the last dot, so "scan.2024.jpeg" keeps "scan.2024". A
    // trailing dot alone counts as no extension, so "shot." is judged by its content.
    for (const auto& c : cases) {
        const NonDicomSource source = nonDicomSource(c.name, c.head);
        EXPECT_EQ(source.kind, c.kind) << c.name;
        EXPECT_EQ(source.baseName, c.base) << c.name;
        EXPECT_EQ(source.format, c.format) << c.name;
    }
}

TEST_F(PictureImport, APictureBecomesASecondaryCaptureOfTheStudyNumberedTheEditorsNumberPlusTwo)
{
    // Starting from 4, one import leaves the study at 6, and the written file's element
    // (0020,0013) holds 6 too.
    study.imageNumber = 4;
    const ImportedFile file = import(picture("photo.png", "PNG"));
    ASSERT_TRUE(file.ok()) << file.error.toStdString();
    EXPECT_EQ(study.imageNumber, 6);
    EXPECT_EQ(file.row.fileName, "photo.dcm");
    EXPECT_EQ(file.row.fileDir, temporary.path());
    EXPECT_EQ(file.row.status, "New");
    EXPECT_EQ(file.row.fileType, "Image");
    EXPECT_EQ(file.row.serverName, "localtemp");
    platform::DicomImage written;
    ASSERT_TRUE(written.read(QDir(temporary.path()).filePath("photo.dcm")).ok());
    EXPECT_EQ(written.item(0x0020, 0x0013).text(), "6");
    EXPECT_EQ(written.studyUid(), "1.2.3.4");
    EXPECT_EQ(written.seriesUid(), "1.2.3.4.1");
    // Last and first name are joined with carets, with a trailing caret after the first name.
    EXPECT_EQ(written.patientName(), "DOE^JANE^");
    EXPECT_EQ(written.item(0x0008, 0x0016).text(), platform::kSecondaryCaptureImageStorage);
    // The stored file lacks element (0004,1500); only the viewer image in memory carries the name.
    EXPECT_FALSE(written.item(0x0004, 0x1500).exists);
    EXPECT_EQ(file.image->dicom().item(0x0004, 0x1500).text(), "photo.dcm");
    const QImage shown = file.image->render(QSize(4, 3)).image;
    EXPECT_EQ(QColor(shown.pixel(2, 1)), QColor(10, 200, 30));
}

TEST_F(PictureImport, TwoPicturesOfOneBaseNameOrOnePictureTwiceGetFilesOfTheirOwn)
{
    // Each import claims a free name: photo.dcm, then photo-2.dcm, then photo-3.dcm. A second
    // import of the same source therefore never overwrites the first.
    const ImportedFile jpeg = import(picture("photo.jpg", "JPEG"));
    const ImportedFile bmp = import(picture("photo.bmp", "BMP"));
    const ImportedFile again = import(source.filePath("photo.bmp"));
    ASSERT_TRUE(jpeg.ok() && bmp.ok() && again.ok()) << jpeg.error.toStdString() << bmp.error.toStdString();
    EXPECT_EQ(jpeg.row.fileName, "photo.dcm");
    EXPECT_EQ(bmp.row.fileName, "photo-2.dcm");
    EXPECT_EQ(again.row.fileName, "photo-3.dcm");
    EXPECT_EQ(written(), QStringList({"photo-2.dcm", "photo-3.dcm", "photo.dcm"}));
    EXPECT_EQ(study.imageNumber, 6);
}

TEST_F(PictureImport, UpperCaseExtensionsDotsInTheNameAndNoExtensionAreRead)
{
    // A backslash or a tab becomes an underscore in the stored name, and inner dots stay in the
    // base name.
    for (const auto& [made, kept] : std::vector<std::pair<QString, QString>> {
             {picture("CAMERA.JPG", "JPEG"), "CAMERA.dcm"},
             {picture("a.b.jpg", "JPEG"), "a.b.dcm"},
             {picture("scan", "PNG"), "scan.dcm"},
             {picture("back\\slash.png", "PNG"), "back_slash.dcm"},
             {picture("tab\tbed.bmp", "BMP"), "tab_bed.dcm"},
         }) {
        const ImportedFile file = import(made);
        ASSERT_TRUE(file.ok()) << made.toStdString() << ": " << file.error.toStdString();
        EXPECT_EQ(file.row.fileName, kept);
    }
}

TEST(NonDicomSource, TheOpenDialogListsEveryConvertedExtensionOnce)
{
    const QString filter = nonDicomDialogFilter();
    const QStringList patterns = filter.section('|', 1).split(';');
    EXPECT_EQ(patterns, QStringList({"*.bmp", "*.dib", "*.jpg", "*.jpeg", "*.jpe", "*.png", "*.avi"}));
    for (const QString& pattern : patterns)
        EXPECT_NE(nonDicomSource("x" + pattern.mid(1), {}).kind, NonDicomKind::Unsupported) << pattern.toStdString();
}

TEST_F(PictureImport, StartUpRemovesOnlyTheEmptyNamesARunThatEndedReserved)
{
    // Reserves killed.dcm the way an interrupted run would have left it.
    const QString reserved = claimConvertedName(temporary.path(), "killed");
    ASSERT_EQ(reserved, "killed.dcm");
    const ImportedFile finished = import(picture("done.jpg", "JPEG"));
    ASSERT_TRUE(finished.ok());
    // With a cut-off a minute back, nothing is removed. With one a minute ahead, the reserved name
    // goes, while the finished done.dcm stays.
    EXPECT_EQ(removeUnfinishedConversions(temporary.path(), QDateTime::currentDateTime().addSecs(-60)), 0);
    EXPECT_EQ(removeUnfinishedConversions(temporary.path(), QDateTime::currentDateTime().addSecs(60)), 1);
    EXPECT_EQ(written(), QStringList({"done.dcm"}));
}

TEST_F(PictureImport, WhatCannotBeReadChangesNeitherTheNumberNorAnyFile)
{
    QFile broken(source.filePath("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file starts like a JPEG but holds text, so it is taken as a picture and fails only when
    // decoded.
    broken.write("\xFF\xD8\xFF\xE0 this is no picture");
    broken.close();
    QFile text(source.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("notes");
    text.close();
    study.imageNumber = 2;
    // Each failure names the source path and a reason. The missing file fails without any content
    // being read.
    for (const auto& [name, says] : std::vector<std::pair<QString, QString>> {
             {"broken.jpg", "Cannot read the picture"},
             {"notes.txt", "Only BMP, DIB, JPEG and PNG pictures and AVI clips"},
             {"missing.png", "does not exist"},
         }) {
        const ImportedFile file = import(source.filePath(name));
        EXPECT_FALSE(file.ok()) << name.toStdString();
        EXPECT_TRUE(file.error.contains(source.filePath(name))) << file.error.toStdString();
        EXPECT_TRUE(file.error.contains(says)) << file.error.toStdString();
    }
    // The number stays at 2, and no file at all, not even a reserved name, is left behind.
    EXPECT_EQ(study.imageNumber, 2);
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(PictureImport, APictureBeyondQtsAllocationLimitIsRefusedSayingTheLimit)
{
    QImage large(1200, 1000, QImage::Format_RGB888);
    large.fill(Qt::gray);
    const QString path = source.filePath("large.png");
    ASSERT_TRUE(large.save(path));
    const int limit = QImageReader::allocationLimit();
    // The limit is lowered so the 1200 by 1000 picture exceeds it, then restored at once so later
    // tests see the usual limit.
    QImageReader::setAllocationLimit(4);
    const ImportedFile file = import(path);
    QImageReader::setAllocationLimit(limit);
    EXPECT_FALSE(file.ok());
    // The error gives the picture's size and the limit that was in effect.
    EXPECT_TRUE(file.error.contains("1200 x 1000 pixels take more than the 4 MB")) << file.error.toStdString();
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(PictureImport, AYCbCrCodedMotionJpegClipKeepsItsFramesUndecodedAsOneMultiFrameImage)
{
    const QString ycbcr = s_dir->filePath("ycbcr.avi");
    ASSERT_EQ(encodeTestClip(ycbcr, "jpegenc", 30, 320, 240), "");
    const ClipFacts facts = readClip(ycbcr);
    ASSERT_TRUE(facts.ok()) << facts.error.toStdString();
    const ImportedFile file = import(ycbcr);
    ASSERT_TRUE(file.ok()) << file.error.toStdString();
    EXPECT_EQ(file.row.fileName, "ycbcr.dcm");
    EXPECT_EQ(file.image->frameCount(), facts.frames);
    EXPECT_EQ(study.imageNumber, 2);
    const QString stored = QDir(temporary.path()).filePath("ycbcr.dcm");
    if (!QStandardPaths::findExecutable("dciodvfy").isEmpty())
        EXPECT_EQ(validatorErrors(stored), QStringList());

    DcmFileFormat written;
    ASSERT_TRUE(written.loadFile(QFile::encodeName(stored).constData()).good());
    DcmDataset& data = *written.getDataset();
    // The file is stored with the JPEG transfer syntax of the frames, showing they were not
    // decoded.
    EXPECT_EQ(data.getOriginalXfer(), EXS_JPEGProcess1);
    OFString value;
    data.findAndGetOFString(DCM_SOPClassUID, value);
    EXPECT_EQ(value, platform::kMultiframeTrueColorSecondaryCaptureImageStorage.toStdString());
    data.findAndGetOFString(DCM_NumberOfFrames, value);
    EXPECT_EQ(value, std::to_string(facts.frames));
    Float64 frameTime = 0;
    data.findAndGetFloat64(DCM_FrameTime, frameTime);
    // The frame time is 40 ms, one frame at 25 a second, and the frame increment pointer points at
    // that element.
    EXPECT_NEAR(frameTime, 1000.0 / 25, 0.01);
    DcmTagKey increment;
    DcmElement* pointer = nullptr;
    ASSERT_TRUE(data.findAndGetElement(DCM_FrameIncrementPointer, pointer).good());
    ASSERT_TRUE(static_cast<DcmAttributeTag*>(pointer)->getTagVal(increment).good());
    EXPECT_EQ(increment, DCM_FrameTime);
    data.findAndGetOFString(DCM_PhotometricInterpretation, value);
    EXPECT_EQ(value, "YBR_FULL_422");

    // The first fragment is the clip's first frame as it was coded.
    QFile clip(ycbcr);
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    const QByteArray avi = clip.readAll();
    // The first frame chunk follows the "movi" list. The 4 bytes after its ID give its size, and
    // its data starts 8 bytes in.
    const qsizetype first = avi.indexOf("00d", avi.indexOf("movi"));
    const quint32 size = qFromLittleEndian<quint32>(avi.constData() + first + 4);
    DcmElement* element = nullptr;
    ASSERT_TRUE(data.findAndGetElement(DCM_PixelData, element).good());
    DcmPixelSequence* fragments = nullptr;
    E_TransferSyntax syntax = EXS_Unknown;
    const DcmRepresentationParameter* parameter = nullptr;
    auto* pixels = static_cast<DcmPixelData*>(element);
    pixels->getCurrentRepresentationKey(syntax, parameter);
    ASSERT_TRUE(pixels->getEncapsulatedRepresentation(syntax, parameter, fragments).good());
    DcmPixelItem* fragment = nullptr;
    ASSERT_TRUE(fragments->getItem(fragment, 1).good());
    Uint8* bytes = nullptr;
    ASSERT_TRUE(fragment->getUint8Array(bytes).good() && bytes);
    // A fragment is padded to an even length, so a size of 1001 gives a fragment of 1002. Only the
    // unpadded bytes are compared.
    ASSERT_EQ(fragment->getLength(), size + (size & 1));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes), int(size)), avi.mid(first + 8, size));
}

TEST_F(PictureImport, AClipOfRgbCodedFramesIsKeptLosslesslyAsThePicturesItShowsAndPassesTheValidator)
{
    const QString rgb = s_dir->filePath("rgb.avi");
    ASSERT_EQ(encodeTestClip(rgb, "videoconvert ! video/x-raw,format=RGB ! jpegenc", 5, 64, 48, "red"), "");
    QFile avi(rgb);
    ASSERT_TRUE(avi.open(QIODevice::ReadOnly));
    const platform::AviClip clip = platform::readAviClip(avi, 100, quint64(1) << 30);
    ASSERT_TRUE(clip.ok() && clip.isMotionJpeg()) << clip.error.toStdString();
    // The frames are RGB coded, so the import decodes them and stores them uncompressed instead of
    // keeping them as coded.
    ASSERT_EQ(platform::baselineFrameColour(clip.frames.front(), 64, 48), platform::FrameColour::Rgb);

    const ImportedFile file = import(rgb);
    ASSERT_TRUE(file.ok()) << file.error.toStdString();
    EXPECT_EQ(file.image->frameCount(), 5);
    EXPECT_EQ(file.image->dicom().pixelSyntax(), platform::kExplicitVrLittleEndian);
    EXPECT_EQ(file.image->dicom().item(0x0028, 0x0004).text(), "RGB");
    file.image->display.Frame = 4;
    // The fifth frame of the red clip renders red, showing the decoded frames were all stored.
    EXPECT_GT(QColor(file.image->render(QSize(64, 48)).image.pixel(30, 20)).red(), 240);
    const QString stored = QDir(temporary.path()).filePath("rgb.dcm");
    // When the validator is not installed, only this last check is skipped; the import checks
    // above have already run.
    if (QStandardPaths::findExecutable("dciodvfy").isEmpty())
        GTEST_SKIP() << "dciodvfy (dicom3tools) is not installed";
    EXPECT_EQ(validatorErrors(stored), QStringList());
}

TEST_F(PictureImport, AClipOfAnotherCodingIsDecodedFrameByFrame)
{
    const QString path = s_dir->filePath("red.avi");
    // An empty encoder argument gives a clip of another coding, which the import decodes frame by
    // frame.
    ASSERT_EQ(encodeTestClip(path, {}, 7, 64, 48, "red"), "");
    const ImportedFile file = import(path);
    ASSERT_TRUE(file.ok()) << file.error.toStdString();
    EXPECT_EQ(file.image->frameCount(), 7);
    EXPECT_EQ(file.image->dicom().pixelSyntax(), platform::kExplicitVrLittleEndian);
    // Element (0018,1063) holds 40, the frame time in milliseconds at 25 frames a second.
    EXPECT_EQ(file.image->dicom().item(0x0018, 0x1063).text().toDouble(), 40.0);
    file.image->display.Frame = 6;
    const QColor shown = file.image->render(QSize(64, 48)).image.pixel(30, 20);
    EXPECT_GT(shown.red(), 240);
    EXPECT_LT(shown.green(), 15);
}

TEST_F(PictureImport, AClipWithSoundKeepsItsPicturesAndSaysItsSoundIsLeftOut)
{
    const QString path = s_dir->filePath("sound.avi");
    const QString launch = QStringLiteral(
        "videotestsrc num-buffers=12 ! video/x-raw,width=64,height=48,framerate=25/1 ! jpegenc ! avimux name=m ! "
        "filesink location=%1 audiotestsrc num-buffers=10 ! audio/x-raw,format=S16LE,rate=22050,channels=2 ! m.")
                               .arg(path);
    // The pipeline muxes 12 video frames and an audio stream into one file.
    ASSERT_EQ(QProcess::execute("gst-launch-1.0", QStringList {"-q"} + launch.split(' ')), 0);
    const ImportedFile file = import(path);
    ASSERT_TRUE(file.ok()) << file.error.toStdString();
    EXPECT_EQ(file.image->frameCount(), 12);
    EXPECT_TRUE(file.note.contains("sound")) << file.note.toStdString();
    // The shared silent sample produces no note.
    EXPECT_EQ(import(s_clip).note, "") << "a silent clip leaves nothing out";
}

TEST_F(PictureImport, ATruncatedClipSaysSoAndNothingIsWritten)
{
    QFile clip(s_clip);
    // Keeps two thirds of the sample's bytes, which cuts off the end of the clip.
    const QString cut = copyOf(s_clip, "cut.avi", clip.size() * 2 / 3);
    study.imageNumber = 3;
    const ImportedFile file = import(cut);
    EXPECT_FALSE(file.ok());
    EXPECT_TRUE(file.error.contains("cut short")) << file.error.toStdString();
    EXPECT_EQ(study.imageNumber, 3);
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(PictureImport, AClipLongerThanTheLimitIsRefusedSayingTheLimitAndNothingIsWritten)
{
    const QString path = s_dir->filePath("long.avi");
    // 90 frames of 1920 x 1080 take 534 MB decoded.
    ASSERT_EQ(encodeTestClip(path, "jpegenc", 90, 1920, 1080, "black"), "");
    const ImportedFile file = import(path);
    EXPECT_FALSE(file.ok());
    // 90 frames are far below the frame limit, so it is the decoded size, above 512 MB, that trips
    // the refusal.
    EXPECT_TRUE(file.error.contains("at most 10000 frames, whose pictures take at most 512 MB")) << file.error.toStdString();
    EXPECT_TRUE(written().isEmpty());
}
