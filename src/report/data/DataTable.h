#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The rows a data set returned, fields by column; a null QVariant is SQL's NULL.
struct TDataTable {
    QStringList columns;
    QList<QVariantList> rows;

    // The column of that name, letter case ignored; -1 when there is none.
    qsizetype ColumnIndex(QStringView name) const
    {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
};
