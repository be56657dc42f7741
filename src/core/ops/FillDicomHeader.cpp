#include "core/ops/FillDicomHeader.h"

#include "platform/DicomImage.h"

namespace modMain {

namespace {

// Dates go in as values; a missing date leaves the attribute empty.
QVariant dicomDate(const QDate& date)
{
    return date.isValid() ? QVariant(date) : QVariant(QString());
}

// The editor shows people as "FAMILY, GIVEN MIDDLE"; other systems read a name without carets as all family
// name, so the family name goes before the first caret and the rest into the given-name component.
QString personName(const QString& shown)
{
    const int comma = shown.indexOf(QLatin1Char(','));
    if (shown.contains(QLatin1Char('^')) || comma < 0)
        return shown.trimmed();
    return shown.left(comma).trimmed() + QLatin1Char('^') + shown.mid(comma + 1).simplified();
}

// The request this image answers goes into the Request Attributes Sequence, where its object keeps it; a value
// the study does not have is left out.
platform::DicomResult requestInto(platform::DicomImage& image, const OpenStudy& study)
{
    platform::DicomDataSet request;
    platform::DicomResult result;
    if (!study.examId.isEmpty())
        result = request.add(0x0040, 0x1001, study.examId);
    if (result.ok() && !study.examName.isEmpty())
        result = request.add(0x0032, 0x1060, study.examName);
    if (!result.ok() || request.attributes().isEmpty())
        return result;
    return image.add(0x0040, 0x0275, QList<platform::DicomDataSet> {request});
}

}

platform::DicomResult FillDicomHeader(OpenStudy& study, const QString& companyName, platform::DicomImage& image)
{
    // Each step runs only when the ones before it went through; the first failure is the result.
    platform::DicomResult result;
    auto step = [&result](platform::DicomResult r) {
        result = std::move(r);
        return result.ok();
    };
    const bool headerDone = step(image.setStudyUid(study.studyUid)) && step(image.setSeriesUid(study.seriesUid))
        && step(image.setInstanceUid(platform::newUid())) && step(image.setDescription(study.examName))
        && step(image.add(0x0008, 0x0090, personName(study.refDocName)))
        && step(image.setPatientName(study.patientName())) && step(image.add(0x0010, 0x0020, study.hospNum))
        && step(image.add(0x0010, 0x0021, companyName))
        && step(image.add(0x0010, 0x0030, dicomDate(study.birthDate))) && step(image.add(0x0010, 0x0040, study.gender))
        && step(image.add(0x0008, 0x0016, platform::kSecondaryCaptureImageStorage))
        && step(image.add(0x0008, 0x0020, dicomDate(study.transDate)))
        && step(image.add(0x0008, 0x0030, study.studyTime))
        && step(image.add(0x0008, 0x1070, personName(study.technologist))) && step(requestInto(image, study))
        && step(image.add(0x0008, 0x0050, study.transNo)) && step(image.add(0x0020, 0x0010, study.transNo))
        && step(image.add(0x0008, 0x0060, study.modality));
    if (!headerDone)
        return result;

    // The number advances before it is used, also when the caller fails later on: a failed capture leaves a gap.
    ++study.imageNumber;
    if (step(image.add(0x0020, 0x0013, QString::number(study.imageNumber))))
        step(image.add(0x0020, 0x0011, study.seriesNumber));
    return result;
}

}
