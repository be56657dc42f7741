/*
 * Returns "" when the value fits the limit, e.g. 20 of 20 characters, otherwise the shared
 * over-length message.
 */
#include "refdata/ops/RefRows.h"

namespace refrows {

QString tooLong(const QString& field, const QString& value, int limit)
{
    if (value.size() <= limit)
        return {};
    return QStringLiteral("%1 \"%2\" is longer than %3 characters. Nothing was written.").arg(field, value).arg(limit);
}

}
