/*
 * Splits caret-separated name texts into parts by position; QStringList::value leaves absent parts
 * empty, and extra parts are ignored.
 */
#include "refdata/ops/WorklistRow.h"

namespace worklist {

PersonName splitPatientName(const QString& dicomName)
{
    const QStringList parts = dicomName.split(QLatin1Char('^'));
    return {parts.value(0), parts.value(1), parts.value(2)};
}

Doctor splitDoctorName(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('^'));
    return {parts.value(0), parts.value(1), parts.value(2), parts.value(3)};
}

}
