/*
 * Defaults shared by row sources: no detail level, and a linear column search where the first
 * match wins.
 */
#include "platform/report/data_source.h"

namespace report {

const DataSource *DataSource::Child(int, const QString &) const { return nullptr; }

int DataSource::ColumnIndex(const QString &name) const
{
    for (int c = 0; c < ColumnCount(); ++c) {
        if (ColumnName(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

} // namespace report
