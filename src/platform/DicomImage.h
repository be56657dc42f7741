#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class DcmFileFormat;
class DcmItem;
class DcmPixelData;
class QIODevice;
class QSize;
class QImage;

namespace platform {

// What a toolkit operation did: empty error text on success, else its description.
struct DicomResult {
    QString error;

    bool ok() const { return error.isEmpty(); }
    static DicomResult failure(QString description) { return {std::move(description)}; }
};

// A new UID: "2.25." and the decimal value of a random 128-bit UUID.
QString newUid();

// Why a file whose header names the deflated syntax is not read: the toolkit cannot check the lengths of a deflated
// data set before it allocates them.
QString deflatedRefusal(const QString& path);

// Transfer syntaxes the workstation writes.
inline const QString kExplicitVrLittleEndian = QStringLiteral("1.2.840.10008.1.2.1");
inline const QString kImplicitVrLittleEndian = QStringLiteral("1.2.840.10008.1.2");
inline const QString kJpegExtended = QStringLiteral("1.2.840.10008.1.2.4.51");
inline const QString kJpegBaseline = QStringLiteral("1.2.840.10008.1.2.4.50");
inline const QString kSecondaryCaptureImageStorage = QStringLiteral("1.2.840.10008.5.1.4.1.1.7");
inline const QString kMultiframeTrueColorSecondaryCaptureImageStorage = QStringLiteral("1.2.840.10008.5.1.4.1.1.7.4");

// The most frames an imported clip may have; its decoded pictures are bounded as any image's (dicom::kMaxPixelBytes).
constexpr qint64 kMaxClipFrames = 10000;

struct AviClip;
struct DicomAttribute;
struct DicomImageFile;
struct DicomBatchResult;

// Values handed to add(): a text (several values separated by "\"), a number, a QStringList or QVariantList for
// several values, a QByteArray for OB/OW/UN. Each value is written in the attribute's representation from the
// dictionary; dates (DA) are also taken as "MM/DD/YYYY" or "YYYY-MM-DD" and times (TM) as "hh:mm[:ss]", 24-hour or
// with AM/PM. A text that is no date or time for a DA or TM attribute is refused and the attribute left unchanged.
// An empty value gives an empty attribute.

// A set of attributes on its own: an item of a sequence, query keys or answers. Copies are deep.
class DicomDataSet {
public:
    DicomDataSet();
    // A copy of a DCMTK item (a sequence item or a query answer).
    explicit DicomDataSet(const DcmItem& item);
    ~DicomDataSet();
    DicomDataSet(const DicomDataSet& other);
    DicomDataSet& operator=(const DicomDataSet& other);
    DicomDataSet(DicomDataSet&& other) noexcept;
    DicomDataSet& operator=(DicomDataSet&& other) noexcept;

    // Sets or replaces the attribute.
    DicomResult add(quint16 group, quint16 element, const QVariant& value);
    // Sets or replaces the attribute as a sequence of these items (an empty list gives an empty sequence).
    DicomResult add(quint16 group, quint16 element, const QList<DicomDataSet>& items);
    DicomAttribute item(quint16 group, quint16 element) const;
    // Every attribute in tag order.
    QList<DicomAttribute> attributes() const;

    // The DCMTK item, for other platform code (network, directory).
    DcmItem& dcmItem() { return *m_item; }
    const DcmItem& dcmItem() const { return *m_item; }

private:
    std::unique_ptr<DcmItem> m_item;
};

// One attribute as read: a snapshot, not a live view.
struct DicomAttribute {
    quint16 group = 0;
    quint16 element = 0;
    bool exists = false;
    QString vr;           // "PN", "DA", "SQ", ...
    QString description;  // the dictionary's name of the attribute
    QVariantList values;  // one entry per value (texts, or numbers for binary representations); pixel data is left out
    QList<DicomDataSet> items;  // a sequence's items

    bool isSequence() const { return vr == QLatin1String("SQ"); }
    // The single value, the list when there are several, an invalid QVariant when there is none.
    QVariant value() const;
    // The value at this index from 0; an invalid QVariant out of range.
    QVariant valueItem(int index) const;
    // All values as text, separated by "\".
    QString text() const;
};

// A DICOM image object: a dataset with its PS3.10 file header. Not thread-safe; one thread at a time per image.
class DicomImage {
public:
    DicomImage();
    ~DicomImage();
    DicomImage(const DicomImage&) = delete;
    DicomImage& operator=(const DicomImage&) = delete;
    // A deep copy, pixels included, for a change that must not reach this image.
    std::unique_ptr<DicomImage> copy() const;

    DicomResult add(quint16 group, quint16 element, const QVariant& value);
    DicomResult add(quint16 group, quint16 element, const QList<DicomDataSet>& items);
    DicomAttribute item(quint16 group, quint16 element) const;
    QList<DicomAttribute> attributes() const;

    // (0020,000D), (0020,000E), (0008,0018), (0010,0010) and Study Description (0008,1030).
    QString studyUid() const;
    DicomResult setStudyUid(const QString& uid);
    QString seriesUid() const;
    DicomResult setSeriesUid(const QString& uid);
    QString instanceUid() const;
    DicomResult setInstanceUid(const QString& uid);
    QString patientName() const;
    DicomResult setPatientName(const QString& name);
    QString description() const;
    DicomResult setDescription(const QString& description);

    // The picture's pixels become the image's pixels, as a Secondary Capture image: SOP Class, Conversion Type
    // "WSD", Modality "OT", an empty Patient Orientation and, without a laterality, Image Laterality "U" (unpaired)
    // are set where the image has none.
    // Format "BMP"/"DIB", "JPG"/"JPEG"/"JPE", "PNG", or empty for the file's extension, in any letter case. 8-bit
    // grey pictures become MONOCHROME2, all others RGB. A picture larger than Qt's image allocation limit is
    // refused before it is decoded.
    DicomResult importFile(const QString& path, const QString& format = {});
    // A cine clip (AVI) becomes a Multi-frame True Color Secondary Capture image that plays at the clip's rate:
    // YCbCr-coded Motion JPEG frames are kept as they are, as JPEG Baseline fragments; other clips (RGB-coded
    // frames among them) are decoded frame by frame.
    // A clip cut short, or of more than kMaxClipFrames frames or dicom::kMaxPixelBytes of decoded pictures, is
    // refused before anything is decoded, and the image is left as it was.
    DicomResult importClip(const QString& path);
    // The Motion JPEG path of importClip from an AVI file's content: refused when a frame is no YCbCr-coded JPEG
    // Baseline colour picture of the clip's size.
    DicomResult importMotionJpeg(QIODevice& avi);
    // The same from a frame in memory (capture): no round trip through a file.
    DicomResult importImage(const QImage& image);
    // The same, with the pixels coded at once as in a JPEG Extended file of that quality (0-100), which write()
    // then stores as they are: a still that goes only to such a file is neither copied nor coded twice.
    DicomResult importImageAsJpeg(const QImage& image, int quality);

    // The transfer syntax the pixels are held in: a compressed one as they came, else Explicit VR Little Endian.
    QString pixelSyntax() const;

    int width() const;
    int height() const;
    int frameCount() const;
    // Refuses an image whose pixel data does not hold what its attributes describe, or more than an image may
    // take, before any pixel is decoded: a file from elsewhere is checked so before it is shown or converted.
    DicomResult checkPixels() const;
    // Decodes the first frame of compressed pixels, to a buffer dropped at once, for an image checkPixels() passed:
    // a stream cut short or broken is refused with the decoder's reason rather than shown as a black picture.
    // Uncompressed pixels need no decoding and pass.
    DicomResult checkFirstFrame() const;

    // Writes a PS3.10 file in the transfer syntax (quality 0-100 for lossy JPEG). A missing study, series or SOP
    // instance UID is generated first and kept in the image. The file appears complete or not at all, without the
    // image's directory record attributes (group 0004), which belong in a DICOMDIR.
    DicomResult write(const QString& path, const QString& transferSyntax = kExplicitVrLittleEndian,
                      int quality = 100);
    // Replaces the image by the file's content, which it keeps in memory: it stays whole when the file is removed
    // or replaced. A deflated data set is refused unread.
    DicomResult read(const QString& path);

    // Generates the missing study, series and SOP instance UIDs and declares UTF-8 (ISO_IR 192) when a text needs
    // it and no character set is given. write() does this itself; a send calls it first.
    void completeHeader();
    // The file read had no Specific Character Set and only ASCII texts: reading declared UTF-8 for them, which
    // what leaves the station as that file does not carry.
    bool characterSetAddedOnRead() const { return m_characterSetAddedOnRead; }

private:
    friend DcmFileFormat& toolkitFile(DicomImage& image);
    friend const DcmFileFormat& toolkitFile(const DicomImage& image);
    friend DicomBatchResult writeDurably(const std::vector<DicomImageFile>& files);

    // What write() does up to the rename: the complete file under a hidden partial name beside path (set in
    // *partial), its data not yet flushed; nothing is left behind on failure.
    DicomResult writePartial(const QString& path, const QString& transferSyntax, int quality, QString* partial);

    // The picture's pixels and their attributes, with those a Secondary Capture image needs.
    DicomResult setPicture(std::unique_ptr<DcmPixelData> pixelData, const QSize& size, bool grey);
    // The Motion JPEG frames of a clip as JPEG Baseline fragments.
    DicomResult keepMotionJpeg(const AviClip& clip);
    // A clip's RGB pictures, decoded through the media layer.
    DicomResult importDecodedClip(const QString& path, const AviClip& clip);
    // The attributes of a multi-frame cine image.
    DicomResult describeCine(qint64 frames, double frameTime);

    std::unique_ptr<DcmFileFormat> m_file;
    bool m_characterSetAddedOnRead = false;
};

// An image of a batch and the file it is written to, as by DicomImage::write.
struct DicomImageFile {
    DicomImage* image = nullptr;
    QString path;
    QString transferSyntax = kExplicitVrLittleEndian;
    int quality = 100;
};

// What a batch write did: how many images, from the first, are on the disk under their names, and why it stopped
// early, if it did.
struct DicomBatchResult {
    int written = 0;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// Writes the images as write() writes each, complete and on the disk under their names, but many together: every
// file under its hidden partial name first, their data then flushed together (the disk's journal written once for
// them rather than once per file), each then named in order and their folders flushed once. Stops at the first
// image that cannot be written, flushed or named: the files before it are on the disk under their names, and
// nothing else of the batch is left behind.
DicomBatchResult writeDurably(const std::vector<DicomImageFile>& files);

}
