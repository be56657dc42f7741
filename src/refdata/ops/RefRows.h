#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The rows of a reference list, each a list of texts in the order of its grid's columns, or the failure's
// description.
struct RefRows {
    QString error;
    QVector<QStringList> rows;
};

namespace refrows {

// "" when the value fits its column; otherwise a message naming the field.
QString tooLong(const QString& field, const QString& value, int limit);

}
