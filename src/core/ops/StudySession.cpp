/*
 * Holds the editor's open study and its image list rows, and emits signals on each change so views
 * can follow. Opening or closing a study clears the rows. Edits to the study emit studyChanged
 * only when some field differs. Rows can be added only while a study is open, and each add or
 * removal names the affected index.
 */
#include "core/ops/StudySession.h"

#include "platform/DicomImage.h"

#include <algorithm>

namespace {

// Compares every field of OpenStudy, so update stays silent when handed an unchanged study. A
// field added to OpenStudy must be added here too, or its edits emit nothing.
bool same(const OpenStudy& a, const OpenStudy& b)
{
    return a.transNo == b.transNo && a.studyUid == b.studyUid && a.seriesUid == b.seriesUid
        && a.seriesNumber == b.seriesNumber && a.imageNumber == b.imageNumber && a.hospNum == b.hospNum
        && a.patientId == b.patientId && a.lastName == b.lastName && a.firstName == b.firstName
        && a.middleName == b.middleName && a.birthDate == b.birthDate && a.gender == b.gender
        && a.examId == b.examId && a.examName == b.examName && a.modality == b.modality
        && a.refDocName == b.refDocName && a.technologist == b.technologist && a.transDate == b.transDate
        && a.studyTime == b.studyTime && a.fileNo == b.fileNo;
}

}

bool isNewRow(const ImageListRow& row)
{
    return row.status == QLatin1String("New");
}

void StudySession::open(const OpenStudy& study)
{
    m_study = study;
    emit studyChanged();
    // studyChanged goes out before the rows reset, so row listeners already see the new study.
    setRows({});
}

void StudySession::update(const OpenStudy& study)
{
    if (m_study && same(*m_study, study))
        return;
    m_study = study;
    emit studyChanged();
}

void StudySession::close()
{
    m_study.reset();
    emit studyChanged();
    setRows({});
}

void StudySession::setImageNumber(qint64 number)
{
    if (!m_study || m_study->imageNumber == number)
        return;
    m_study->imageNumber = number;
    emit studyChanged();
}

void StudySession::newSeries()
{
    if (!m_study)
        return;
    // A blank or non-numeric series number reads as 0, making the new series "1"; " 3" becomes
    // "4", with image numbering restarting at 0.
    const int series = m_study->seriesNumber.trimmed().toInt();
    m_study->seriesUid = platform::newUid();
    m_study->seriesNumber = QString::number(series + 1);
    m_study->imageNumber = 0;
    emit studyChanged();
}

bool StudySession::addRow(const ImageListRow& row)
{
    if (!m_study)
        return false;
    m_rows.push_back(row);
    // The index is the new last row, sent before the general rowsChanged.
    emit rowAdded(int(m_rows.size()) - 1);
    emit rowsChanged();
    return true;
}

void StudySession::setRows(std::vector<ImageListRow> rows)
{
    // Clearing an already empty list emits nothing, so open and close stay quiet about rows when
    // there were none.
    if (rows.empty() && m_rows.empty())
        return;
    m_rows = std::move(rows);
    emit rowsReset();
    emit rowsChanged();
}

bool StudySession::removeRow(int index)
{
    // An index out of range changes nothing and reports false.
    if (index < 0 || index >= int(m_rows.size()))
        return false;
    m_rows.erase(m_rows.begin() + index);
    emit rowRemoved(index);
    emit rowsChanged();
    return true;
}

int StudySession::newRowCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), isNewRow));
}

void StudySession::setImporting(bool importing)
{
    m_importing = importing;
    // Each start or end of an import clears any pending stop request.
    m_stopImport = false;
    emit importingChanged(importing);
}
