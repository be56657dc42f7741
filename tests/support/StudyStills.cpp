/*
 * Builds a fixed OpenStudy, pictures of a single colour, and viewer images that pair such a
 * picture with a DICOM header filled from the study. The functions chain: stillsStudy gives the
 * study, stillPicture the pixels, studyStill one viewer image, and addStudyStills several.
 */
#include "support/StudyStills.h"

#include "core/ops/FillDicomHeader.h"
#include "platform/DicomImage.h"
#include "viewer/ops/ViewerImage.h"
#include "viewer/ops/ViewerImages.h"

#include <QColor>

OpenStudy stillsStudy()
{
    OpenStudy study;
    study.transNo = QStringLiteral("88");
    // New UIDs are made on each call, so two calls give two different studies and series.
    study.studyUid = platform::newUid();
    study.seriesUid = platform::newUid();
    study.seriesNumber = QStringLiteral("1");
    study.hospNum = QStringLiteral("H-77");
    study.patientId = QStringLiteral("77");
    study.lastName = QStringLiteral("ÇELIK");
    study.firstName = QStringLiteral("ÜMIT");
    study.middleName = QStringLiteral("ŞENER");
    study.birthDate = QDate(1961, 7, 4);
    study.gender = QStringLiteral("F");
    study.examId = QStringLiteral("US1");
    study.examName = QStringLiteral("Abdomen");
    study.modality = QStringLiteral("US");
    study.refDocName = QStringLiteral("GÓMEZ, ANA");
    study.technologist = QStringLiteral("TECH, ONE");
    study.transDate = QDate(2026, 12, 15);
    study.studyTime = QStringLiteral("0915");
    return study;
}

QImage stillPicture(int seed, const QSize& size)
{
    QImage picture(size, QImage::Format_RGB888);
    // Hue is seed × 30 mod 360: seed 1 gives 30 and seed 12 gives 0. Seed 13 repeats seed 1, so
    // there are only 12 distinct colours.
    picture.fill(QColor::fromHsv(seed * 30 % 360, 200, 200));
    return picture;
}

std::shared_ptr<ViewerImage> studyStill(OpenStudy& study, const QImage& picture)
{
    auto still = std::make_unique<platform::DicomImage>();
    // FillDicomHeader takes the study by non-const reference. If the header or the pixel import
    // fails, null is returned and no viewer image is made.
    if (!modMain::FillDicomHeader(study, QStringLiteral("Hospital"), *still).ok() || !still->importImage(picture).ok())
        return nullptr;
    return ViewerImage::fromCapturedFrame(std::move(still), picture, nullptr);
}

bool addStudyStills(ViewerImages& images, OpenStudy& study, int count, const QSize& size)
{
    // Seeds start at 1. A refused still stops the loop, and the stills already added stay in
    // images.
    for (int n = 1; n <= count; ++n) {
        auto still = studyStill(study, stillPicture(n, size));
        if (!still)
            return false;
        images.Add(std::move(still));
    }
    return true;
}
