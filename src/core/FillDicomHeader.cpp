#include "core/AppContext.h"
#include "core/frmTransaction.h"
#include "core/modMain.h"
#include "platform/DicomImage.h"

#include <QLineEdit>
#include <QTime>

namespace modMain {

namespace {

// The whole number a text starts with ("3abc" gives 3), 0 when it starts with none.
qint64 leadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    int end = (t.startsWith('-') || t.startsWith('+')) ? 1 : 0;
    while (end < t.size() && end < 18 && t[end].isDigit())
        ++end;
    return t.left(end).toLongLong();
}

}

platform::DicomResult FillDicomHeader(AppContext& app, platform::DicomImage& image)
{
    if (!app.windows.isLoaded("frmTransaction"))
        return platform::DicomResult::failure(QStringLiteral("No study is open."));
    const frmTransaction& t = *app.windows.get<frmTransaction>();

    // Each step runs only when the ones before it went through; the first failure is the result.
    platform::DicomResult result;
    auto step = [&result](platform::DicomResult r) {
        result = std::move(r);
        return result.ok();
    };
    const bool headerDone = step(image.setStudyUid(t.txtStudyUID->text()))
        && step(image.setSeriesUid(t.txtSeriesUID->text()))
        && step(image.setInstanceUid(platform::newUid()))
        && step(image.setDescription(t.txtExamName->text()))
        && step(image.add(0x0008, 0x0090, t.txtDocName->text()))
        && step(image.add(0x0010, 0x0010, t.GetPatName()))
        && step(image.setPatientName(t.GetPatName()))
        && step(image.add(0x0010, 0x0020, t.txtHospNum->text()))
        && step(image.add(0x0010, 0x0021, app.g.gCompanyName))
        && step(image.add(0x0010, 0x0030, t.txtBDate->text()))
        && step(image.add(0x0010, 0x0040, t.txtGender->text()))
        && step(image.add(0x0008, 0x0016, platform::kSecondaryCaptureImageStorage))
        && step(image.add(0x0008, 0x0020, t.txtTransDate->text()))
        && step(image.add(0x0008, 0x0030, QTime::currentTime().toString(QStringLiteral("hh:mm"))))
        && step(image.add(0x0008, 0x1070, t.txtTechnologist->text()))
        && step(image.add(0x0040, 0x1001, t.txtExamId->text()))
        && step(image.add(0x0032, 0x1060, t.txtExamName->text()))
        && step(image.add(0x0008, 0x0050, t.txtTransNo->text()))
        && step(image.add(0x0020, 0x0010, t.txtTransNo->text()))
        && step(image.add(0x0008, 0x0060, t.txtExamType->text()));
    if (!headerDone)
        return result;

    // The number advances before it is used, also when the caller fails later on: a failed capture leaves a gap.
    t.txtImgNum->setText(QString::number(leadingNumber(t.txtImgNum->text()) + 1));
    if (step(image.add(0x0020, 0x0013, t.txtImgNum->text())))
        step(image.add(0x0020, 0x0011, t.txtSeriesNum->text()));
    return result;
}

}
