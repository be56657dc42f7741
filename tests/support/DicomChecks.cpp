/*
 * Checks DICOM files from outside the program under test: by running the dciodvfy validator as a
 * process, and by reading the files again with DCMTK. Each check loads its file again, each time
 * it is called, and returns plain Qt strings or bytes, so a test can compare the results directly.
 * When a file cannot be read, the check returns a fixed marker text (or an empty value for the
 * pixel data) instead of throwing.
 */
#include "support/DicomChecks.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include <QFile>
#include <QProcess>
#include <functional>

QStringList validatorErrors(const QString& path)
{
    QProcess validator;
    validator.start(QStringLiteral("dciodvfy"), {path});
    // If dciodvfy cannot be started, or runs longer than 60 seconds, the result is this single
    // line, so the file still fails a check that expects no errors.
    if (!validator.waitForFinished(60000))
        return {QStringLiteral("Error - dciodvfy did not finish")};
    QStringList errors;
    // Standard error comes before standard output in one text, and only lines that begin with
    // "Error" are kept, not warnings.
    const QString output = QString::fromLocal8Bit(validator.readAllStandardError() + validator.readAllStandardOutput());
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Error")))
            errors << line;
    }
    return errors;
}

QString metaText(const QString& path, const DcmTagKey& key)
{
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(path).constData()).bad())
        return QStringLiteral("(unreadable)");
    OFString value;
    // When the key is absent, value stays empty, so the result is an empty string rather than
    // "(unreadable)".
    file.getMetaInfo()->findAndGetOFString(key, value);
    return QString::fromLatin1(value.c_str());
}

QStringList listedFiles(const QString& dicomdir)
{
    DcmDicomDir directory(QFile::encodeName(dicomdir).constData());
    if (directory.error().bad())
        return {QStringLiteral("(unreadable: %1)").arg(directory.error().text())};
    QStringList files;
    // The walk is depth-first and visits each record before its children, so image records at any
    // level are listed in the order the directory holds them.
    std::function<void(DcmDirectoryRecord&)> walk = [&](DcmDirectoryRecord& record) {
        for (unsigned long i = 0; i < record.cardSub(); ++i) {
            DcmDirectoryRecord* sub = record.getSub(i);
            if (sub->getRecordType() == ERT_Image) {
                OFString id;
                // The string-array form joins all components of the ID, as in "IMAGES\IM0001",
                // rather than returning the first one alone.
                sub->findAndGetOFStringArray(DCM_ReferencedFileID, id);
                files << QString::fromLatin1(id.c_str());
            }
            walk(*sub);
        }
    };
    walk(directory.getRootRecord());
    return files;
}

namespace {

QString tagText(const DcmTagKey& tag)
{
    return QString::fromLatin1(tag.toString().c_str());
}

// The elements of the data set that the other lacks or holds otherwise, Pixel Data aside.
void differencesOneWay(DcmDataset& data, DcmDataset& other, QStringList& differences)
{
    for (unsigned long i = 0; i < data.card(); ++i) {
        DcmElement* element = data.getElement(i);
        const DcmTagKey tag = element->getTag();
        // A tag already listed, for example by the other pass, is skipped, so a tag whose value
        // differs in both files appears only once.
        if (tag == DCM_PixelData || differences.contains(tagText(tag)))
            continue;
        DcmElement* counterpart = nullptr;
        // A tag counts as different when the other data set lacks it or when compare reports a
        // difference, that is, when it does not return 0.
        if (other.findAndGetElement(tag, counterpart).bad() || !counterpart || element->compare(*counterpart) != 0)
            differences << tagText(tag);
    }
}

}

QStringList datasetDifferences(const QString& path, const QString& otherPath)
{
    DcmFileFormat file;
    DcmFileFormat other;
    if (file.loadFile(QFile::encodeName(path).constData()).bad()
        || other.loadFile(QFile::encodeName(otherPath).constData()).bad())
        return {QStringLiteral("(unreadable)")};
    QStringList differences;
    // Both directions are checked, so tags found in only one of the two files are listed whichever
    // file it is.
    differencesOneWay(*file.getDataset(), *other.getDataset(), differences);
    differencesOneWay(*other.getDataset(), *file.getDataset(), differences);
    return differences;
}

QByteArray storedPixelData(const QString& path)
{
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(path).constData()).bad())
        return {};
    DcmElement* element = nullptr;
    if (file.getDataset()->findAndGetElement(DCM_PixelData, element).bad() || !element)
        return {};
    auto* pixels = static_cast<DcmPixelData*>(element);
    E_TransferSyntax syntax = EXS_Unknown;
    const DcmRepresentationParameter* parameter = nullptr;
    // The original representation is the transfer syntax the file was read in, so compressed
    // pixels are returned as stored and never decompressed.
    pixels->getOriginalRepresentationKey(syntax, parameter);
    DcmPixelSequence* fragments = nullptr;
    QByteArray bytes;
    if (DcmXfer(syntax).isEncapsulated() && pixels->getEncapsulatedRepresentation(syntax, parameter, fragments).good()
        && fragments) {
        // The bytes of every item in the pixel sequence are appended one after another, in order.
        for (unsigned long i = 0; i < fragments->card(); ++i) {
            DcmPixelItem* fragment = nullptr;
            Uint8* data = nullptr;
            if (fragments->getItem(fragment, i).good() && fragment->getUint8Array(data).good() && data)
                bytes.append(reinterpret_cast<const char*>(data), int(fragment->getLength()));
        }
        return bytes;
    }
    Uint8* data = nullptr;
    if (pixels->getUint8Array(data).good() && data)
        bytes.append(reinterpret_cast<const char*>(data), int(pixels->getLength()));
    return bytes;
}
